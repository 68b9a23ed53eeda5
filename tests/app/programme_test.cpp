// The built program itself, its standard output and error on one pipe.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "support/transcript.h"

namespace {

constexpr char ECRAN[] =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n";
constexpr char INVITE[] = "Vous choisissez l'interface n°: ";
constexpr char REFUS[] = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";

// `refus` rejected lines, then the end of input at the next read.
std::string attendu(int refus) {
  std::string r = std::string(ECRAN) + INVITE;
  for (int i = 0; i < refus; ++i) r += std::string(REFUS) + INVITE;
  return r + std::string(essai::FIN_SAISIE);
}

// Everything printed before the stop text has reached the pipe before it.
TEST(Binaire, RefusDuChoixPuisFinDeSaisie) {
  essai::DossierDonnees d;
  const essai::ExecutionBinaire r =
      essai::executerBinaire(d.racine(), "0\n3\n-1\nabc def\n\n   \n+3 2\n");
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.combine, attendu(5));
  EXPECT_FALSE(d.existe("donnee/client.txt"));
}

// A long scripted session must not cost system calls line by line.
TEST(Binaire, LongueSessionRapide) {
  constexpr int LIGNES = 20000;
  std::string saisie;
  for (int i = 0; i < LIGNES; ++i) saisie += i % 2 ? "0\n" : "abc\n";
  essai::DossierDonnees d;
  const auto debut = std::chrono::steady_clock::now();
  const essai::ExecutionBinaire r = essai::executerBinaire(d.racine(), saisie);
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_EQ(r.statut, 0);
  EXPECT_TRUE(r.combine == attendu(LIGNES)) << "output of " << r.combine.size() << " bytes differs";
  EXPECT_LT(duree, std::chrono::milliseconds(1000));
}

// The same session in memory: the input is read in large blocks and the
// output leaves in large blocks, whatever the number of lines.
TEST(Programme, LongueSessionEnGrandsBlocs) {
  constexpr int LIGNES = 20000;
  std::string saisie;
  for (int i = 0; i < LIGNES; ++i) saisie += "0\n";
  essai::ConsoleMemoire cm(saisie);
  EXPECT_EQ(demarrer(cm.console), 0);
  const essai::Journal& j = cm.resultat();
  EXPECT_EQ(j.sortie + j.erreur, attendu(LIGNES));
  const std::size_t blocs = j.sortie.size() / (1 << 15) + 2;
  EXPECT_LE(static_cast<std::size_t>(cm.sortie.ecritures), blocs);
  EXPECT_EQ(cm.erreur.ecritures, 1);
  EXPECT_LE(cm.entree.lectures, 3);
}

}  // namespace
