// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-dialogue tests: a data directory, the bytes typed, and the exact
// bytes expected on standard output and standard error, in their order.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/console/console.h"
#include "app/stockage/horloge.h"
#include "support/dossier.h"
#include "support/processus.h"

namespace essai {

struct Segment {
  Flux flux;
  std::string texte;
  bool operator==(const Segment&) const = default;
};

// What a run printed: each stream alone and the two in the order printed
// (consecutive writes to one stream merged).
struct Journal {
  std::string sortie;
  std::string erreur;
  std::vector<Segment> ordre;
  void ajouter(Flux flux, std::string_view texte);
};

// Typed input, handed to the console `morceau` bytes at a time so that
// reads across the refill of the console's buffer are exercised too.
class EntreeMemoire final : public Entree {
 public:
  explicit EntreeMemoire(std::string texte, std::size_t morceau = 1 << 20)
      : texte_(std::move(texte)), morceau_(morceau) {}
  std::size_t lire(char* tampon, std::size_t taille) override;
  // How many times the console asked for more input.
  int lectures = 0;
  std::size_t restant() const { return texte_.size() - position_; }

 private:
  std::string texte_;
  std::size_t position_ = 0;
  std::size_t morceau_;
};

// Typed text handed over in pieces; before the console gets piece k (k > 0),
// `avant(k)` runs: the program has used everything typed before it.
class EntreeParMorceaux final : public Entree {
 public:
  EntreeParMorceaux(std::vector<std::string> morceaux, std::function<void(std::size_t)> avant)
      : morceaux_(std::move(morceaux)), avant_(std::move(avant)) {}
  std::size_t lire(char* tampon, std::size_t taille) override;

 private:
  std::vector<std::string> morceaux_;
  std::function<void(std::size_t)> avant_;
  std::size_t courant_ = 0;
  std::size_t position_ = 0;
};

class SortieMemoire final : public Sortie {
 public:
  SortieMemoire(Journal& journal, Flux flux) : journal_(journal), flux_(flux) {}
  void ecrire(std::string_view texte) override {
    ++ecritures;
    journal_.ajouter(flux_, texte);
  }
  int ecritures = 0;

 private:
  Journal& journal_;
  Flux flux_;
};

// A console over typed text, writing into a journal.
struct ConsoleMemoire {
  explicit ConsoleMemoire(std::string saisie, std::size_t morceau = 1 << 20)
      : entree(std::move(saisie), morceau) {}
  EntreeMemoire entree;
  Journal journal;
  SortieMemoire sortie{journal, Flux::Sortie};
  SortieMemoire erreur{journal, Flux::Erreur};
  Console console{entree, sortie, erreur};
  // Flushes the console and gives what it printed.
  const Journal& resultat() {
    console.vider();
    return journal;
  }
};

// The expected transcript, built as o("...") + e("...") + o("...").
struct Attendu {
  std::vector<Segment> segments;
  Attendu operator+(const Attendu& suite) const;
  Attendu& operator+=(const Attendu& suite);
};
Attendu o(std::string_view texte);  // on standard output
Attendu e(std::string_view texte);  // on standard error

// The interface choice screen, up to and with its prompt.
inline constexpr std::string_view ECRAN_CHOIX =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n"
    "Vous choisissez l'interface n°: ";

// The manager's greeting once the password is right.
inline constexpr std::string_view BIENVENUE_RESPONSABLE =
    "+--------------------------------------------+\n"
    "|| Mot de passe correct, bienvenue patron ! ||\n"
    "+--------------------------------------------+\n";

// The manager's session ending with both tables saved.
inline constexpr std::string_view AU_REVOIR_RESPONSABLE =
    "Sauvegarde des articles effectuée.\n"
    "Sauvegarde des clients effectuée.\n"
    "Au revoir !\n";

// The manager menu, as drawn before each choice.
inline constexpr std::string_view MENU_RESPONSABLE =
    "\n"
    "+-------------+\n"
    "|| Bonjour ! ||\n"
    "+-------------+\n"
    "\n"
    "+----------------------------------------------------------------+\n"
    "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
    "||\t1 : Afficher les articles\t\t\t\t||\n"
    "||\t2 : Afficher un article\t\t\t\t\t||\n"
    "||\t3 : Afficher un client\t\t\t\t\t||\n"
    "||\t4 : Afficher les clients\t\t\t\t||\n"
    "||\t5 : Ajouter un article\t\t\t\t\t||\n"
    "||\t6 : Supprimer un article\t\t\t\t||\n"
    "||\t7 : Modifier un article\t\t\t\t\t||\n"
    "||\t8 : Ajouter un client\t\t\t\t\t||\n"
    "||\t9 : Modifier le statut du client\t\t\t||\n"
    "||\t10 : Supprimer un client\t\t\t\t||\n"
    "||\t11 : Modifier le mot de passe\t\t\t\t||\n"
    "||\t12 : Quittez.\t\t\t\t\t\t||\n"
    "+----------------------------------------------------------------+\n";

// The customer menu, up to and with its prompt.
inline constexpr std::string_view MENU_CLIENT =
    "\n"
    "+-------------+\n"
    "|| Bonjour ! ||\n"
    "+-------------+\n"
    "\n"
    "+----------------------------------------------------------------+\n"
    "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
    "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
    "||\t2 : Afficher les articles disponibles.\t\t\t||\n"
    "||\t3 : Ajouter un article au panier.   \t\t\t||\n"
    "||\t4 : Supprimer un article du panier. \t\t\t||\n"
    "||\t5 : Modifier la quantité d'un article du panier. \t||\n"
    "||\t6 : Réinitialiser le panier.\t\t\t\t||\n"
    "||\t9 : Quitter.\t\t\t\t\t\t||\n"
    "+----------------------------------------------------------------+\n"
    "Vous choisissez: ";

// The customer set-up's prompts: the number, the budget question, the limits.
inline constexpr std::string_view INVITE_NUMERO_CLIENT =
    "Veuillez saisir votre numéro de client : ";
inline constexpr std::string_view QUESTION_BUDGET =
    "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ";
inline constexpr std::string_view INVITES_LIMITES =
    "Veuillez saisir la taille disponible du véhicule (en litres) : "
    "Veuillez saisir la charge maximale autorisée (en kg) : ";

// The totals under the cart's summary (choice 1), amounts as printed
// ("12.50").
std::string totauxRecap(std::string_view prix, std::string_view cagnotte, std::string_view volume,
                        std::string_view charge);
// The checkout's totals: the budget's line only when one was set, the pot's
// line (which comes last, once the cart may be paid) only when given.
std::string totauxCaisse(std::string_view prix, std::string_view budget, std::string_view volume,
                         std::string_view charge, std::string_view cagnotte);

// The text every end-of-input stop prints on standard error.
inline constexpr std::string_view FIN_SAISIE =
    "\nFin de la saisie, le programme s'arrête sans enregistrer.\n";

// Checks both streams and their order; reports the first difference.
void verifier(const Journal& obtenu, const Attendu& attendu);

// The system's time, with waits that return at once and only add up: a run in
// memory never waits (a refused login, say).
class HorlogeSansAttente final : public Horloge {
 public:
  std::time_t maintenant() override { return systeme_.maintenant(); }
  void attendre(int secondes) override { attenduMs += 1000L * secondes; }
  void attendreMillisecondes(int millisecondes) override { attenduMs += millisecondes; }
  long attenduMs = 0;

 private:
  HorlogeSysteme systeme_;
};

// Runs the whole program on `console` over the text files of the current
// directory; the records are dated by `horloge` (when null, the system's
// time without waits).
int demarrerTexte(Console& console, Horloge* horloge = nullptr);

// Runs the whole program in memory, in the current directory.
Journal lancer(std::string saisie);

// While it lives, no file can grow past `octets` bytes, as on a full disk: a
// write beyond fails with EFBIG instead of stopping the process.
class LimiteTailleFichiers {
 public:
  explicit LimiteTailleFichiers(unsigned long octets);
  ~LimiteTailleFichiers();
  LimiteTailleFichiers(const LimiteTailleFichiers&) = delete;
  LimiteTailleFichiers& operator=(const LimiteTailleFichiers&) = delete;

 private:
  unsigned long avant_ = 0;
  void (*gestionnaire_)(int) = nullptr;
};

}  // namespace essai
