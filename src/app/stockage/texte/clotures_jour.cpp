// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/clotures_jour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/signeur.h"
#include "app/disque/disque.h"

namespace {

// What is read of the journal's end to find its last record's day; a longer
// last line is judged under the lock.
constexpr std::size_t FIN_EXAMINEE = 8192;

enum class Etat { Rien, AJuger };

// Without the lock: whether a closure may be owed at `jour` (AAAA-MM-JJ).
// A record being appended meanwhile only sends the question under the lock.
Etat examiner(std::string_view jour) {
  const int fd = ouvrirFichierRegulier(CHEMIN_JOURNAL, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? Etat::Rien : Etat::AJuger;
  struct stat st {};
  std::string fin;
  bool lu = disque().etat(fd, &st) == 0;
  if (lu && st.st_size > 0) {
    const auto taille = static_cast<std::size_t>(
        std::min<long long>(static_cast<long long>(st.st_size), FIN_EXAMINEE));
    fin.resize(taille);
    const ssize_t n =
        disque().lireA(fd, fin.data(), taille, st.st_size - static_cast<off_t>(taille));
    lu = n == static_cast<ssize_t>(taille);
  }
  disque().fermer(fd);
  if (!lu) return Etat::AJuger;
  // Empty, or a line a crash left unfinished: the next sale's business.
  if (fin.empty() || fin.back() != '\n') return Etat::Rien;
  fin.pop_back();
  const std::size_t debut = fin.rfind('\n');
  if (debut == std::string::npos && fin.size() + 1 < static_cast<std::size_t>(st.st_size)) {
    return Etat::AJuger;
  }
  const std::string_view ligne =
      std::string_view(fin).substr(debut == std::string::npos ? 0 : debut + 1);
  const std::size_t tab = ligne.find('\t');
  if (tab == std::string_view::npos) return Etat::AJuger;
  const std::string_view date = ligne.substr(tab + 1, 10);
  return date.size() == 10 && date >= jour ? Etat::Rien : Etat::AJuger;
}

}  // namespace

bool cloturer_journal(Console& console, const std::function<std::time_t()>& maintenant,
                      Attendre attendre, const ReglagesJournal& reglages) {
  const std::time_t avant = maintenant();
  if (!date_acceptee(avant) || examiner(date_iso(avant).substr(0, 10)) == Etat::Rien) return true;
  AjoutChaine fichier;
  if (!fichier.ouvrir(console, CHEMIN_JOURNAL, CHEMIN_JOURNAL_PARTIEL, attendre,
                      enregistrement_sain)) {
    return false;
  }
  AjoutJournal ajout;
  const std::unique_ptr<Signeur> signeur = choisir_signeur(reglages.cle, reglages.signataire);
  if (!preparer_clotures(console, fichier.derniere(), maintenant(), signeur.get(),
                         relire_journal_fichier, ajout)) {
    return false;
  }
  if (fichier.deplaces() > 0) {
    // Another session's crash between the look and the lock: logged as a sale does.
    ajout.evenements.push_back({TypeEvenement::LigneIncompleteDeplacee, CHEMIN_JOURNAL,
                                std::to_string(fichier.deplaces()) + " octets",
                                CHEMIN_JOURNAL_PARTIEL});
  }
  if (ajout.nombre > 0 && !fichier.ecrire(ajout.lignes)) return false;
  if (!ajout.evenements.empty()) {
    SuiviHorloge suivi{};
    ajouter_evenements(console, ajout.evenements, ajout.quand != 0 ? ajout.quand : avant, attendre,
                       &suivi);
  }
  return true;
}
