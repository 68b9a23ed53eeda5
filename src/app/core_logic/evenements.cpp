// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/evenements.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sig_atomic_t for the handler
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "app/console/deux_decimales.h"
#include "app/core_logic/chaine_evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/signature.h"
#include "app/disque/disque.h"

namespace {

// Appends events to the chained log and reads them back to check them. Ordinary code goes through
// ajouter_evenements, which locks the file, settles the date against the last sound line, lets
// preparer_evenements build the lines and writes them at once. A signal handler has its own path,
// which builds a single unsigned line in stack buffers from the offset noted beforehand by
// preparer_evenement_interruption. VerificationEvenements takes the lines back strictly in order,
// since each check depends on the digest, count and open days left by the line before. This table
// of names serves both writing and checking.
constexpr const char* NOMS[] = {
    "CONNEXION_ACCEPTEE",
    "CONNEXION_REFUSEE",
    "ARTICLE_AJOUTE",
    "ARTICLE_MODIFIE",
    "ARTICLE_SUPPRIME",
    "CLIENT_AJOUTE",
    "CLIENT_MODIFIE",
    "CLIENT_SUPPRIME",
    "SAUVEGARDE_ECHOUEE",
    "MOT_DE_PASSE_MODIFIE",
    "SESSION_INTERROMPUE",
    "VENTE_REPRISE",
    "LIGNE_INCOMPLETE_DEPLACEE",
    "HORLOGE_RECULEE",
    "NUMERO_REATTRIBUE",
    "TICKET_IMPRIME",
    "ARCHIVE_ECRITE",
    "CATALOGUE_IMPORTE",
    "CATALOGUE_EXPORTE",
    "CAGNOTTE_MODIFIEE_HORS_CAISSE",
    "RAPPORT_Z_IMPRIME",
    "CLOTURE_JOUR",
    "VERSION_PROGRAMME",
    "CORRECTION_ENREGISTREE",
    "CLE_ILLISIBLE",
};
// Names are looked up by enumerator value, so the table must follow TypeEvenement's order. This
// catches a missing or extra name, but not two names swapped; a kind added after CleIllisible must
// also replace it here.
static_assert(std::size(NOMS) == static_cast<std::size_t>(TypeEvenement::CleIllisible) + 1);

// A field never holds a tab or a newline, and is never empty.
void ajouter_texte(std::string& ligne, std::string_view texte) {
  // "-" keeps the field visible between its tabs. A tab, newline or carriage return inside a text
  // would shift the fields or split the record, so "a<tab>b" is stored as "a b".
  if (texte.empty()) texte = "-";
  for (char c : texte) ligne += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  ligne += '\t';
}

std::string montant(float valeur) {
  char tampon[TAILLE_DEUX_DECIMALES];
  return {tampon, ecrireDeuxDecimales(tampon, valeur)};
}

// An event by itself, whatever it chains to: the next one chains to the last
// such line.
bool evenement_sain(std::string_view ligne) {
  // Looks at the line alone: its digest is recomputed from the previous digest it carries itself,
  // so a break with the line before is not noticed here, nor is a signature verified. That is
  // enough to choose the line to chain to; VerificationEvenements::lire checks the links.
  std::array<std::string_view, CHAMPS_MAX> c{};
  int sequence = 0;
  if (decouper_evenement(ligne, c) == 0 || !lire_entier(c[0], sequence) || sequence < 1 ||
      !empreinte_lisible(c[CHAMPS_EVENEMENT - 2]) || !empreinte_lisible(c[CHAMPS_EVENEMENT - 1])) {
    return false;
  }
  CalculEmpreinte calcul;
  Empreinte calculee{};
  // The fields are views into `ligne`, so the distance to the previous digest gives the length of
  // the hashed part, its last tab included. Copying the fields would break this subtraction.
  const auto corps = static_cast<std::size_t>(c[CHAMPS_EVENEMENT - 2].data() - ligne.data());
  return calcul.calculer(c[CHAMPS_EVENEMENT - 2], ligne.substr(0, corps), calculee) &&
         c[CHAMPS_EVENEMENT - 1] == std::string_view(calculee.data(), calculee.size());
}

}  // namespace

const char* nom_evenement(TypeEvenement type) { return NOMS[static_cast<std::size_t>(type)]; }

bool formater_evenement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                        const Evenement& evenement, std::string_view precedente, std::string& ligne,
                        Empreinte& empreinte) {
  // sceller hashes the line as built so far, so the three texts must all be in, each with its tab,
  // before it runs. When it fails, `ligne` is left without its digest or newline and must not be
  // written.
  commencer_ligne(ligne, sequence, quand, nom_evenement(evenement.type));
  ajouter_texte(ligne, evenement.objet);
  ajouter_texte(ligne, evenement.avant);
  ajouter_texte(ligne, evenement.apres);
  if (!sceller(calcul, ligne, precedente, empreinte)) return false;
  ligne += '\n';
  return true;
}

Evenement evenement_horloge_reculee(std::time_t horloge, std::time_t dernier) {
  return {TypeEvenement::HorlogeReculee, "horloge", date_iso(horloge), date_iso(dernier)};
}

namespace {

// The files' log read again, whole, for the closures owed (under the
// append's lock, which a second reader's lock would wait for).
bool relire_evenements(VerificationEvenements& verification) {
  // Stops at the first line that is not sound, since the counts of open days taken from a broken
  // chain could not be used for closures. The record's views last only for the line being read.
  return relire_chaine(CHEMIN_EVENEMENTS, [&](std::string_view ligne) {
    EnregistrementEvenement e;
    return verification.lire(ligne, e) == Alteration::Aucune;
  });
}

}  // namespace

bool ajouter_evenements(Console& console, const std::vector<Evenement>& evenements,
                        std::time_t quand, Attendre attendre, SuiviHorloge* suivi,
                        const ReglagesJournal& reglages) {
  if (evenements.empty()) return true;
  AjoutChaine fichier;
  // The lock is taken here and belongs to `fichier`, so reading the last line, choosing the
  // sequence and writing happen with no other append in between.
  if (!fichier.ouvrir(console, CHEMIN_EVENEMENTS, CHEMIN_EVENEMENTS_PARTIEL, attendre,
                      evenement_sain)) {
    return false;
  }
  std::vector<Evenement> tous = evenements;
  if (fichier.deplaces() > 0) {
    // Goes first, ahead of the caller's events, so the log tells of the moved bytes before
    // anything that follows them.
    tous.insert(tous.begin(),
                {TypeEvenement::LigneIncompleteDeplacee, CHEMIN_EVENEMENTS,
                 std::to_string(fichier.deplaces()) + " octets", CHEMIN_EVENEMENTS_PARTIEL});
  }
  if (!fichier.derniere().empty()) {
    std::array<std::string_view, CHAMPS_MAX> c{};
    if (decouper_evenement(fichier.derniere(), c) == 0) {
      errno = EINVAL;
      return false;
    }
    std::time_t dernier = 0;
    // A clock whose year the records cannot hold is also replaced by the last event's time, but no
    // HORLOGE_RECULEE is added for it, as its own date could not be written.
    if (lire_date_iso(c[1], dernier) && (quand < dernier || !date_acceptee(quand))) {
      // Put back, and not told yet in this session or these events.
      const bool dit = (suivi != nullptr && suivi->reculNote) ||
                       std::any_of(tous.begin(), tous.end(), [](const Evenement& e) {
                         return e.type == TypeEvenement::HorlogeReculee;
                       });
      if (date_acceptee(quand) && !dit) {
        // Placed after the moved-line event when there is one. With the clock at 14:00 and the
        // last event at 15:00, the log gets HORLOGE_RECULEE with 14:00 before and 15:00 after, and
        // the whole batch is dated 15:00.
        tous.insert(tous.begin() + (fichier.deplaces() > 0 ? 1 : 0),
                    evenement_horloge_reculee(quand, dernier));
      }
      quand = dernier;
    }
  }
  if (!date_acceptee(quand)) quand = PREMIER_INSTANT_ACCEPTE;  // never an unreadable record

  CleEvenements signataire(reglages.cle);
  AjoutEvenements ajout;
  // Preparation comes entirely before the write: if it fails, nothing is added to the file.
  if (!preparer_evenements(fichier.derniere(), quand, tous, signataire, relire_evenements, ajout) ||
      !fichier.ecrire(ajout.lignes)) {
    return false;
  }
  // Told once: a log that could not be written tells it at the next event.
  if (suivi != nullptr && std::any_of(tous.begin(), tous.end(), [](const Evenement& e) {
        return e.type == TypeEvenement::HorlogeReculee;
      })) {
    suivi->reculNote = true;
  }
  return true;
}

bool ajouter_evenement(Console& console, const Evenement& evenement, std::time_t quand,
                       Attendre attendre, SuiviHorloge* suivi, const ReglagesJournal& reglages) {
  return ajouter_evenements(console, {evenement}, quand, attendre, suivi, reglages);
}

std::string description_article(float poids, float volume, float prix) {
  return "poids " + montant(poids) + " volume " + montant(volume) + " prix " + montant(prix);
}

std::string description_client(float cagnotte, int etat) {
  return "cagnotte " + montant(cagnotte) + " état " + std::to_string(etat);
}

namespace {
constexpr std::string_view VENTES_AVANT = "ventes du journal avant l'octet ";
}

std::string description_reattribution(long long offset) {
  return std::string(VENTES_AVANT) + std::to_string(offset);
}

bool lire_reattribution(std::string_view texte, long long& offset) {
  // Accepts exactly what description_reattribution writes for an offset from 0 up: "ventes du
  // journal avant l'octet 4096" gives 4096, and trailing text is refused by lire_entier. Changing
  // the prefix would make the entries already logged unreadable.
  return texte.starts_with(VENTES_AVANT) &&
         lire_entier(texte.substr(VENTES_AVANT.size()), offset) && offset >= 0;
}

// ---------------------------------------------------------------- from a signal handler

namespace {

// The local offset in seconds, noted before any handler can run: localtime
// cannot be called from one.
volatile sig_atomic_t decalageLocal = 0;

}  // namespace

void preparer_evenement_interruption() {
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  // tm_gmtoff is in seconds east of UTC, 3600 for +01:00. If the conversion fails, the offset
  // stays at 0 and the handler writes its time in UTC.
  if (::localtime_r(&maintenant, &local) != nullptr) {
    decalageLocal = static_cast<sig_atomic_t>(local.tm_gmtoff);
  }
}

void ajouter_evenement_interruption() {
  const int erreur = errno;  // the interrupted code's
  struct stat st {};
  const int fd =
      ouvrirFichierRegulier(CHEMIN_EVENEMENTS, O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW, 0600, &st);
  if (fd < 0) return;
  // cppcheck-suppress variableScope
  char fin[1024];  // the last line; `precedente` points into it
  std::array<std::string_view, CHAMPS_MAX> c{};
  int sequence = 1;
  std::string_view precedente = EMPREINTE_INITIALE;
  std::time_t quand = std::time(nullptr);
  // Never waits: the interrupted code may hold this lock itself, and could not release it before
  // the handler returns. The size is read after the lock, so it is the one to cut back to.
  bool possible = disque().verrouiller(fd, LOCK_EX | LOCK_NB) == 0 && disque().etat(fd, &st) == 0;
  if (possible && st.st_size > 0) {
    // The last line: the events the program writes are short.
    const auto taille = static_cast<std::size_t>(std::min<off_t>(st.st_size, sizeof fin));
    // Reads the end of the file, at most 1024 bytes. Without a final newline the last line is
    // unfinished, and moving it aside is left to the next ordinary append.
    possible = disque().lireA(fd, fin, taille, st.st_size - static_cast<off_t>(taille)) ==
                   static_cast<ssize_t>(taille) &&
               fin[taille - 1] == '\n';
    const std::string_view texte(fin, possible ? taille - 1 : 0);
    const std::size_t debut = texte.rfind('\n');
    const std::string_view derniere = texte.substr(debut == std::string_view::npos ? 0 : debut + 1);
    // With no earlier newline in the buffer, the line is whole only if the buffer holds the whole
    // file: a 300-byte file of one line passes, while a 5000-byte file whose last 1024 bytes hold
    // no other newline is refused. The chain is then left as it is.
    possible =
        possible &&
        (debut != std::string_view::npos || taille == static_cast<std::size_t>(st.st_size)) &&
        decouper_evenement(derniere, c) != 0 && lire_entier(c[0], sequence) && sequence >= 1 &&
        sequence < std::numeric_limits<int>::max() && empreinte_lisible(c[CHAMPS_EVENEMENT - 1]);
    ++sequence;
    precedente = c[CHAMPS_EVENEMENT - 1];
    std::time_t dernier = 0;
    // Keeps dates from going backwards, as ajouter_evenements does, but without logging
    // HORLOGE_RECULEE.
    if (possible && lire_date_iso(c[1], dernier) && dernier > quand) quand = dernier;
  }
  if (possible) {
    // Large enough: at most 10 digits of sequence, a tab, 25 characters of date, the 33 of RESTE,
    // then two digests with a tab and a newline (130), 199 in all. A longer RESTE must be counted
    // again.
    char ligne[256];
    char* p = ligne;
    const auto r = std::to_chars(p, ligne + 16, sequence);
    p = r.ptr;
    *p++ = '\t';
    p = ecrire_date_iso(p, quand, decalageLocal);
    // The same fields commencer_ligne and ajouter_texte would give, written out to avoid a growing
    // string in a handler. The kind must match its entry in NOMS or the reader refuses it, and the
    // last tab is part of what is hashed.
    constexpr std::string_view RESTE = "\tSESSION_INTERROMPUE\tsession\t-\t-\t";
    std::memcpy(p, RESTE.data(), RESTE.size());
    p += RESTE.size();
    CalculEmpreinte calcul;
    Empreinte empreinte{};
    if (calcul.calculer(precedente, std::string_view(ligne, static_cast<std::size_t>(p - ligne)),
                        empreinte)) {
      std::memcpy(p, precedente.data(), precedente.size());
      p += precedente.size();
      *p++ = '\t';
      std::memcpy(p, empreinte.data(), empreinte.size());
      p += empreinte.size();
      *p++ = '\n';
      const auto n = static_cast<std::size_t>(p - ligne);
      // A partial line would stop later events from chaining cleanly, so a short write is cut back
      // to the size read under the lock.
      if (disque().ecrire(fd, ligne, n) != static_cast<ssize_t>(n)) {
        if (disque().tronquer(fd, st.st_size) != 0) {
          // nothing more to do from a handler
        }
      }
      disque().synchroniser(fd);
    }
  }
  disque().fermer(fd);
  errno = erreur;
}

// ---------------------------------------------------------------- reading back

int decouper_evenement(std::string_view ligne, std::array<std::string_view, CHAMPS_MAX>& c) {
  // decouper returns the real number of fields even beyond the array, so a line with too many is
  // refused rather than read as its first fields.
  const int n = decouper(ligne, c.data(), CHAMPS_MAX);
  if (n == CHAMPS_EVENEMENT) return n;
  // Only the shape of the signature is checked here, its length and lowercase hex digits; whether
  // it matches the digest is for lire, given a key.
  if (n == CHAMPS_EVENEMENT_SIGNE && c[CHAMPS_EVENEMENT].size() == TAILLE_SIGNATURE &&
      c[CHAMPS_EVENEMENT].find_first_not_of("0123456789abcdef") == std::string_view::npos) {
    return n;
  }
  return 0;
}

Alteration VerificationEvenements::fauter(Alteration alteration, std::string texte) {
  faute_ = std::move(texte);
  return alteration;
}

// The chain is checked before the contents, so a changed field is reported as a digest fault.
// `precedente_` and `nombre_` advance only at the very end, once everything passed. The views put
// in `e` point into `ligne` and last no longer than it.
Alteration VerificationEvenements::lire(std::string_view ligne, EnregistrementEvenement& e) {
  auto& c = e.champs;
  const int n = decouper_evenement(ligne, c);
  if (n == 0)
    return fauter(Alteration::NombreDeChamps, texte_alteration(Alteration::NombreDeChamps));
  if (!lire_entier(c[0], e.sequence) || e.sequence != nombre_ + 1) {
    return fauter(Alteration::Sequence, texte_alteration(Alteration::Sequence));
  }
  const std::string_view precedente(precedente_.data(), precedente_.size());
  if (c[CHAMPS_EVENEMENT - 2] != precedente) {
    return fauter(Alteration::EmpreintePrecedente,
                  texte_alteration(Alteration::EmpreintePrecedente));
  }
  const auto corps = static_cast<std::size_t>(c[CHAMPS_EVENEMENT - 2].data() - ligne.data());
  Empreinte calculee{};
  if (!calcul_.calculer(precedente, ligne.substr(0, corps), calculee) ||
      c[CHAMPS_EVENEMENT - 1] != std::string_view(calculee.data(), calculee.size())) {
    return fauter(Alteration::Empreinte, texte_alteration(Alteration::Empreinte));
  }
  std::time_t quand = 0;
  bool connu = false;
  for (const char* nom : NOMS) connu = connu || c[2] == nom;
  if (!lire_date_iso(c[1], quand) || !connu) {
    return fauter(Alteration::Champ, texte_alteration(Alteration::Champ));
  }
  e.jour = c[1].substr(0, 10);

  // The signature covers the digest, so the whole chain up to it.
  const bool interruption = c[2] == NOMS[static_cast<int>(TypeEvenement::SessionInterrompue)];
  const bool cleIllisible = c[2] == NOMS[static_cast<int>(TypeEvenement::CleIllisible)];
  e.signature = n == CHAMPS_EVENEMENT_SIGNE ? c[CHAMPS_EVENEMENT] : std::string_view();
  if (!e.signature.empty()) {
    if (cle_ != nullptr && !cle_->verifier(c[CHAMPS_EVENEMENT - 1], e.signature)) {
      return fauter(Alteration::Signature, texte_alteration(Alteration::Signature));
    }
    // Without a public key a well-formed signature is accepted and counted, but this stays false:
    // callers must not take a signed event for a verified one.
    e.signatureVerifiee = cle_ != nullptr;
    signatureVue_ = true;
    sansCle_ = false;
    ++signes_;
  } else if (!interruption) {
    // Unsigned events pass until the first signature is seen. After it, an unsigned CLE_ILLISIBLE
    // opens a stretch where they pass again, and the next signed event ends it.
    // SESSION_INTERROMPUE skips this branch and leaves the state unchanged.
    if (signatureVue_ && !sansCle_ && !cleIllisible) {
      return fauter(Alteration::NonSignee,
                    "événement non signé après un événement signé, sans CLE_ILLISIBLE");
    }
    sansCle_ = sansCle_ || (signatureVue_ && cleIllisible);
  }

  e.cloture = c[2] == NOMS[static_cast<int>(TypeEvenement::ClotureJour)];
  if (e.cloture) {
    const std::string_view jour = c[3];
    const auto it = enCours_.find(jour);
    int compte = 0;
    const std::string_view apres = c[5];
    const std::size_t espace = apres.find(' ');
    // Dates written AAAA-MM-JJ compare as text in calendar order. An event dated 2026-12-23 may
    // close 2026-12-22 but not its own day. For "12 événements" the space is at 2, and the digits
    // before it give 12.
    if (!date_valide(jour) || jour >= e.jour || espace == std::string_view::npos ||
        apres.substr(espace) != " événements" || !lire_entier(apres.substr(0, espace), compte)) {
      return fauter(Alteration::Champ, "clôture illisible");
    }
    // A day with no counted events can be closed only when reading part of a log, where they may
    // lie before the part. Otherwise the number must match: 12 events read and a closure saying 11
    // is a fault.
    if (it == enCours_.end() ? !partielle_ : it->second != compte) {
      return fauter(Alteration::Cloture, "clôture du jour " + std::string(jour) +
                                             " différente des événements qu'elle clôt");
    }
    if (it != enCours_.end()) enCours_.erase(it);
    ++clotures_;
  } else {
    // Once the log closes its days, a day's first event follows the
    // closures of the days before.
    if (clotures_ > 0 && !enCours_.empty() && enCours_.begin()->first < e.jour) {
      return fauter(Alteration::Cloture,
                    "clôture du jour " + enCours_.begin()->first + " manquante");
    }
    auto it = enCours_.find(e.jour);
    // The key is copied into a string because `e.jour` is a view of the line. Closures do not come
    // through here, so they are not counted among a day's events.
    if (it == enCours_.end()) it = enCours_.emplace(std::string(e.jour), 0).first;
    ++it->second;
  }
  precedente_ = calculee;
  ++nombre_;
  return Alteration::Aucune;
}

std::vector<ClotureEvenements> VerificationEvenements::cloturesDues(std::string_view jour) const {
  std::vector<ClotureEvenements> dues;
  for (const auto& [nom, compte] : enCours_) {
    // The days are in order, so the first one not before `jour` ends the search; `jour` itself is
    // not owed. Nothing is removed here: a day leaves `enCours_` when lire reads its closure.
    if (nom >= jour) break;
    dues.push_back({nom, compte});
  }
  return dues;
}
