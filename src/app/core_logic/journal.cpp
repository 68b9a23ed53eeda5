// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/journal.h"

#include <fcntl.h>
// The low-level SHA-256 (deprecated in OpenSSL 3, still there). EVP's first
// digest starts the library's providers, about a millisecond: more than the
// rest of a short visit. The digest is the same.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/tables.h"

namespace {

const char* nom_type(TypeVente type) {
  switch (type) {
    case TypeVente::Paiement: return "PAIEMENT";
    case TypeVente::Refus: return "REFUS";
    case TypeVente::CagnotteNonEnregistree: return "CAGNOTTE_NON_ENREGISTREE";
    case TypeVente::Reprise: return "REPRISE";
  }
  return "";
}

void ajouter_montant(std::string& ligne, float valeur) {
  char tampon[TAILLE_DEUX_DECIMALES];
  ligne.append(tampon, ecrireDeuxDecimales(tampon, valeur));
  ligne += '\t';
}

template <class Entier>
void ajouter_entier(std::string& ligne, Entier valeur) {
  char tampon[24];
  const auto r = std::to_chars(tampon, tampon + sizeof tampon, valeur);
  ligne.append(tampon, r.ptr);
}

// Splits a line at its tabs into at most CHAMPS_JOURNAL fields; gives the
// number of fields the line really has.
int decouper(std::string_view texte, std::array<std::string_view, CHAMPS_JOURNAL>& champs) {
  int n = 0;
  while (true) {
    const std::size_t tab = texte.find('\t');
    if (n < CHAMPS_JOURNAL) champs[static_cast<std::size_t>(n)] = texte.substr(0, tab);
    ++n;
    if (tab == std::string_view::npos) return n;
    texte.remove_prefix(tab + 1);
  }
}

template <class Entier>
bool lire_entier(std::string_view texte, Entier& valeur) {
  if (texte.empty()) return false;
  const auto r = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return r.ec == std::errc() && r.ptr == texte.data() + texte.size();
}

// "12.50" or "-0.40" as a number of cents.
bool lire_centimes(std::string_view texte, long long& centimes) {
  const bool negatif = !texte.empty() && texte.front() == '-';
  if (negatif) texte.remove_prefix(1);
  if (texte.size() < 4 || texte[texte.size() - 3] != '.') return false;
  long long euros = 0;
  int cents = 0;
  if (texte.front() == '-' || texte[texte.size() - 2] == '-' ||
      !lire_entier(texte.substr(0, texte.size() - 3), euros) ||
      !lire_entier(texte.substr(texte.size() - 2), cents) || euros > 1'000'000'000'000LL) {
    return false;
  }
  centimes = (euros * 100 + cents) * (negatif ? -1 : 1);
  return true;
}

bool hexadecimal(std::string_view texte) {
  return texte.size() == TAILLE_EMPREINTE && std::all_of(texte.begin(), texte.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool panier_lisible(std::string_view texte) {
  if (texte == "-") return true;
  while (true) {
    const std::size_t blanc = texte.find(' ');
    const std::string_view article = texte.substr(0, blanc);
    const std::size_t etoile = article.find('*');
    int reference = 0;
    int quantite = 0;
    if (etoile == std::string_view::npos || !lire_entier(article.substr(0, etoile), reference) ||
        !lire_entier(article.substr(etoile + 1), quantite)) {
      return false;
    }
    if (blanc == std::string_view::npos) return true;
    texte.remove_prefix(blanc + 1);
  }
}

// The time field: a calendar date, 'T', hh:mm:ss and a ±hh:mm offset.
bool date_lisible(std::string_view texte) {
  if (texte.size() != 25 || !date_valide(texte.substr(0, 10)) || texte[10] != 'T') return false;
  for (std::size_t i = 11; i < 25; ++i) {
    const char c = texte[i];
    const bool attendu = (i == 13 || i == 16 || i == 22) ? c == ':'
                         : i == 19                       ? (c == '+' || c == '-')
                                                         : (c >= '0' && c <= '9');
    if (!attendu) return false;
  }
  return true;
}

int fermer_avec(int fd, int erreur) {
  ::close(fd);
  errno = erreur;
  return -1;
}

bool lire_a(int fd, off_t debut, std::size_t taille, std::string& texte) {
  texte.resize(taille);
  std::size_t lu = 0;
  while (lu < taille) {
    const ssize_t n = ::pread(fd, texte.data() + lu, taille - lu, debut + static_cast<off_t>(lu));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    lu += static_cast<std::size_t>(n);
  }
  return true;
}

// The end of the journal: where its complete lines end, the last complete
// line, and the text after it (a line whose write never completed).
struct Queue {
  std::string texte;
  off_t finComplete = 0;
  std::string_view derniere;
  std::string_view partielle;
};

bool lire_queue(int fd, off_t taille, Queue& q) {
  for (off_t fenetre = 1 << 16;; fenetre *= 2) {
    const off_t debut = std::max<off_t>(0, taille - fenetre);
    if (!lire_a(fd, debut, static_cast<std::size_t>(taille - debut), q.texte)) return false;
    const std::string_view t = q.texte;
    const std::size_t dernier = t.rfind('\n');
    if (dernier == std::string_view::npos) {
      if (debut > 0) continue;
      q.finComplete = 0;
      q.partielle = t;
      return true;
    }
    const std::size_t avant = dernier == 0 ? std::string_view::npos : t.rfind('\n', dernier - 1);
    if (avant == std::string_view::npos && debut > 0) continue;
    const std::size_t depart = avant == std::string_view::npos ? 0 : avant + 1;
    q.finComplete = debut + static_cast<off_t>(dernier) + 1;
    q.derniere = t.substr(depart, dernier - depart);
    q.partielle = t.substr(dernier + 1);
    return true;
  }
}

// Moves an unfinished last line aside, so that the chain goes on from the
// last complete record and the text is kept.
bool reparer(Console& console, int fd, const Queue& q) {
  const int partiel =
      ::open(CHEMIN_JOURNAL_PARTIEL, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (partiel < 0) return false;
  std::string texte(q.partielle);
  texte += '\n';
  if (!toutEcrire(partiel, texte) || ::fsync(partiel) != 0) {
    fermer_avec(partiel, errno);
    return false;
  }
  if (::close(partiel) != 0) return false;
  if (::ftruncate(fd, q.finComplete) != 0 || ::fsync(fd) != 0) return false;
  console.imprimerErreur("Attention : %s : dernière ligne incomplète déplacée dans %s.\n",
                         CHEMIN_JOURNAL, CHEMIN_JOURNAL_PARTIEL);
  return true;
}

}  // namespace

bool suite_du_journal(std::string_view derniere, int& sequence, std::string_view& precedente) {
  // The chain goes on from the last record; a last line that is not one is
  // left for the shop to look at, not written after.
  std::array<std::string_view, CHAMPS_JOURNAL> champs;
  if (decouper(derniere, champs) != CHAMPS_JOURNAL || !lire_entier(champs[0], sequence) ||
      sequence < 1 || sequence == std::numeric_limits<int>::max() ||
      !hexadecimal(champs[CHAMPS_JOURNAL - 1])) {
    return false;
  }
  ++sequence;
  precedente = champs[CHAMPS_JOURNAL - 1];
  return true;
}

namespace {

bool ecrire_enregistrement(Console& console, int fd, const Vente& vente, const Panier& panier,
                           std::time_t quand) {
  if (::flock(fd, LOCK_EX) != 0) return false;  // readers hold it for a moment only
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int sequence = 1;
  std::string_view precedente = EMPREINTE_INITIALE;
  Queue q;
  if (st.st_size > 0) {
    if (!lire_queue(fd, st.st_size, q)) return false;
    if (!q.partielle.empty() && !reparer(console, fd, q)) return false;
  }
  if (q.finComplete > 0 && !suite_du_journal(q.derniere, sequence, precedente)) return false;

  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  if (!formater_enregistrement(calcul, sequence, quand, vente, panier, precedente, ligne,
                               empreinte)) {
    return false;
  }
  // One write of the whole line: a crash leaves it whole or unfinished, and
  // an unfinished one is moved aside by the next append.
  ssize_t n;
  do n = ::write(fd, ligne.data(), ligne.size());
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(ligne.size()) || ::fsync(fd) != 0) return false;
  if (st.st_size == 0)
    synchroniserDossier(DOSSIER_DONNEES);  // a new file's name must survive a crash too
  return true;
}

struct Somme {
  int paiements = 0;
  int refus = 0;
  long long chiffre = 0, credits = 0, deduit = 0;
  void ajouter(const Enregistrement& e) {
    if (e.typeVente == TypeVente::Paiement) {
      ++paiements;
      chiffre += e.prix;
    } else if (e.typeVente == TypeVente::Refus) {
      ++refus;
    } else {
      return;  // repeats a record already counted
    }
    credits += e.credits;
    deduit += e.deduit;
  }
};

// Cents as "%.2f" would print the amount.
std::string_view texte_centimes(long long centimes, char (&tampon)[32]) {
  const unsigned long long absolu = centimes < 0 ? 0ULL - static_cast<unsigned long long>(centimes)
                                                 : static_cast<unsigned long long>(centimes);
  const int n = std::snprintf(tampon, sizeof tampon, "%s%llu.%02llu", centimes < 0 ? "-" : "",
                              absolu / 100, absolu % 100);
  return {tampon, n > 0 ? static_cast<std::size_t>(n) : 0};
}

void imprimer_somme(Console& console, std::string_view titre, const Somme& s) {
  char a[32];
  char b[32];
  char c[32];
  const auto chiffre = texte_centimes(s.chiffre, a);
  const auto credits = texte_centimes(s.credits, b);
  const auto deduit = texte_centimes(s.deduit, c);
  console.imprimer(
      "%.*s : %d paiements, %d refus, chiffre d'affaires %.*s euros, cagnotte créditée %.*s "
      "euros, cagnotte dépensée %.*s euros\n",
      static_cast<int>(titre.size()), titre.data(), s.paiements, s.refus,
      static_cast<int>(chiffre.size()), chiffre.data(), static_cast<int>(credits.size()),
      credits.data(), static_cast<int>(deduit.size()), deduit.data());
}

constexpr const char* EN_TETE =
    " Séq.  Date                       Client  Type                           Total     Crédits "
    "     Déduit    Cagnotte\n";

constexpr const char* EN_TETE_CSV =
    "sequence,date,type,client,panier,total,volume,charge,budget,cagnotte_initiale,"
    "cagnotte_creditee,cagnotte_deduite,cagnotte_finale,empreinte_precedente,empreinte\r\n";

int largeur(std::string_view s) { return static_cast<int>(s.size()); }

void imprimer_ligne(Console& console, const Enregistrement& e) {
  const auto& c = e.champs;
  console.imprimer("%5d  %-25.*s  %6.*s  %-24.*s  %10.*s  %10.*s  %10.*s  %10.*s\n", e.sequence,
                   largeur(c[1]), c[1].data(), largeur(c[3]), c[3].data(), largeur(c[2]),
                   c[2].data(), largeur(c[5]), c[5].data(), largeur(c[10]), c[10].data(),
                   largeur(c[11]), c[11].data(), largeur(c[12]), c[12].data());
}

void imprimer_csv(Console& console, const Enregistrement& e) {
  std::string ligne;
  for (std::size_t i = 0; i < e.champs.size(); ++i) {
    const std::string_view champ = e.champs[i];
    if (i > 0) ligne += ',';
    if (champ.find_first_of(",\"\r\n") == std::string_view::npos) {
      ligne += champ;
      continue;
    }
    ligne += '"';
    for (char ch : champ) {
      if (ch == '"') ligne += '"';
      ligne += ch;
    }
    ligne += '"';
  }
  ligne += "\r\n";
  console.ecrire(ligne);
}

}  // namespace

int lire_journal(std::string& contenu) {
  // Non-blocking: a FIFO in the journal's place must not hang the command.
  const int fd = ::open(CHEMIN_JOURNAL, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fermer_avec(fd, errno);
  if (!S_ISREG(st.st_mode)) return fermer_avec(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (::flock(fd, LOCK_SH) != 0) return fermer_avec(fd, errno);
  char bloc[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, bloc, sizeof bloc);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fermer_avec(fd, errno);
    if (n == 0) break;
    contenu.append(bloc, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

// ---------------------------------------------------------------- digest

static_assert(sizeof(SHA256_CTX) <= 128 && alignof(SHA256_CTX) <= 8,
              "the SHA-256 state must fit its room");
static_assert(std::size_t{2} * SHA256_DIGEST_LENGTH == TAILLE_EMPREINTE,
              "a digest is 64 hex digits");

bool CalculEmpreinte::calculer(std::string_view precedente, std::string_view corps,
                               Empreinte& resultat) {
  auto* ctx = reinterpret_cast<SHA256_CTX*>(contexte_.data());
  unsigned char brut[SHA256_DIGEST_LENGTH];
  if (SHA256_Init(ctx) != 1 || SHA256_Update(ctx, precedente.data(), precedente.size()) != 1 ||
      SHA256_Update(ctx, "\t", 1) != 1 || SHA256_Update(ctx, corps.data(), corps.size()) != 1 ||
      SHA256_Final(brut, ctx) != 1) {
    return false;
  }
  static constexpr char CHIFFRES[] = "0123456789abcdef";
  for (std::size_t i = 0; i < sizeof brut; ++i) {
    resultat[2 * i] = CHIFFRES[brut[i] >> 4];
    resultat[2 * i + 1] = CHIFFRES[brut[i] & 0x0f];
  }
  return true;
}

// ---------------------------------------------------------------- writing

std::string date_iso(std::time_t quand) {
  std::tm local{};
  char tampon[40] = {};
  if (::localtime_r(&quand, &local) == nullptr) return {};
  const std::size_t n = std::strftime(tampon, sizeof tampon, "%Y-%m-%dT%H:%M:%S", &local);
  const long decalage = local.tm_gmtoff / 60;
  const long absolu = decalage < 0 ? -decalage : decalage;
  std::snprintf(tampon + n, sizeof tampon - n, "%c%02ld:%02ld", decalage < 0 ? '-' : '+',
                absolu / 60, absolu % 60);
  return tampon;
}

bool formater_enregistrement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                             const Vente& vente, const Panier& panier, std::string_view precedente,
                             std::string& ligne, Empreinte& empreinte) {
  ligne.clear();
  ajouter_entier(ligne, sequence);
  ligne += '\t';
  ligne += date_iso(quand);
  ligne += '\t';
  ligne += nom_type(vente.type);
  ligne += '\t';
  ajouter_entier(ligne, vente.numeroClient);
  ligne += '\t';
  const int lignes =
      vente.type == TypeVente::Reprise ? 0 : std::clamp(panier.nbLignes, 0, CAPACITE_PANIER);
  if (vente.type == TypeVente::Reprise) {
    ligne += '#';
    ajouter_entier(ligne, vente.venteReprise);
  } else if (lignes == 0) {
    ligne += '-';
  }
  for (int i = 0; i < lignes; ++i) {
    if (i > 0) ligne += ' ';
    ajouter_entier(ligne, panier.reference[static_cast<std::size_t>(i)]);
    ligne += '*';
    ajouter_entier(ligne, panier.quantite[static_cast<std::size_t>(i)]);
  }
  ligne += '\t';
  ajouter_montant(ligne, vente.prix);
  ajouter_montant(ligne, vente.volume);
  ajouter_montant(ligne, vente.poids);
  if (vente.budget > 0.0f) {
    ajouter_montant(ligne, vente.budget);
  } else {
    ligne += "-\t";
  }
  ajouter_montant(ligne, vente.cagnotteInitiale);
  ajouter_montant(ligne, vente.credits);
  ajouter_montant(ligne, vente.deduit);
  ajouter_montant(ligne, vente.cagnotteFinale);
  if (!calcul.calculer(precedente, ligne, empreinte)) return false;
  ligne += precedente;
  ligne += '\t';
  ligne.append(empreinte.data(), empreinte.size());
  ligne += '\n';
  return true;
}

bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier, std::time_t quand) {
  const int fd = ::open(CHEMIN_JOURNAL, O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ecrit = ecrire_enregistrement(console, fd, vente, panier, quand);
  return ::close(fd) == 0 && ecrit;
}

// ---------------------------------------------------------------- reading back

const char* texte_alteration(Alteration alteration) {
  switch (alteration) {
    case Alteration::Aucune: return "";
    case Alteration::LigneIncomplete: return "ligne incomplète";
    case Alteration::NombreDeChamps: return "nombre de champs";
    case Alteration::Sequence: return "numéro de séquence";
    case Alteration::EmpreintePrecedente: return "empreinte précédente";
    case Alteration::Empreinte: return "empreinte";
    case Alteration::Champ: return "champ illisible";
  }
  return "";
}

Alteration lire_enregistrement(CalculEmpreinte& calcul, std::string_view texte, int position,
                               std::string_view precedente, Enregistrement& e) {
  auto& c = e.champs;
  if (decouper(texte, c) != CHAMPS_JOURNAL) return Alteration::NombreDeChamps;
  if (!lire_entier(c[0], e.sequence) || e.sequence != position) return Alteration::Sequence;
  if (c[13] != precedente) return Alteration::EmpreintePrecedente;
  // The digest covers the line up to and with the tab after the 13th field.
  const auto corps = static_cast<std::size_t>(c[13].data() - texte.data());
  Empreinte calculee{};
  if (!calcul.calculer(precedente, texte.substr(0, corps), calculee) ||
      c[14] != std::string_view(calculee.data(), calculee.size())) {
    return Alteration::Empreinte;
  }

  // A sound digest over fields the program never writes: say so rather than
  // sum what cannot be read.
  e.jour = c[1].substr(0, 10);
  if (c[2] == "PAIEMENT") {
    e.typeVente = TypeVente::Paiement;
  } else if (c[2] == "REFUS") {
    e.typeVente = TypeVente::Refus;
  } else if (c[2] == "CAGNOTTE_NON_ENREGISTREE") {
    e.typeVente = TypeVente::CagnotteNonEnregistree;
  } else if (c[2] == "REPRISE") {
    e.typeVente = TypeVente::Reprise;
  } else {
    return Alteration::Champ;
  }
  int client = 0;
  long long centimes = 0;
  int vente = 0;
  const bool panier = e.typeVente == TypeVente::Reprise
                          ? c[4].starts_with('#') && lire_entier(c[4].substr(1), vente) && vente > 0
                          : panier_lisible(c[4]);
  const bool lisible = date_lisible(c[1]) && lire_entier(c[3], client) && panier &&
                       lire_centimes(c[5], e.prix) && lire_centimes(c[6], centimes) &&
                       lire_centimes(c[7], centimes) &&
                       (c[8] == "-" || lire_centimes(c[8], centimes)) &&
                       lire_centimes(c[9], centimes) && lire_centimes(c[10], e.credits) &&
                       lire_centimes(c[11], e.deduit) && lire_centimes(c[12], e.cagnotteFinale);
  return lisible ? Alteration::Aucune : Alteration::Champ;
}

// ---------------------------------------------------------------- the command

bool date_valide(std::string_view texte) {
  int annee = 0;
  int mois = 0;
  int jour = 0;
  const auto chiffres = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (texte.size() != 10 || texte[4] != '-' || texte[7] != '-' || !chiffres(texte.substr(0, 4)) ||
      !chiffres(texte.substr(5, 2)) || !chiffres(texte.substr(8, 2))) {
    return false;
  }
  lire_entier(texte.substr(0, 4), annee);
  lire_entier(texte.substr(5, 2), mois);
  lire_entier(texte.substr(8, 2), jour);
  static constexpr int JOURS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mois < 1 || mois > 12 || jour < 1) return false;
  const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  return jour <= JOURS[mois - 1] + (mois == 2 && bissextile ? 1 : 0);
}

int commande_journal(Console& console, const OptionsJournal& options) {
  std::string contenu;
  if (lire_journal(contenu) != 0) {
    if (errno != ENOENT) {
      console.signalerErreurSysteme(CHEMIN_JOURNAL, errno);
      return 1;
    }
    contenu.clear();
  }
  if (contenu.empty()) {
    console.ecrire(options.csv ? EN_TETE_CSV : "Aucune vente enregistrée.\n");
    return 0;
  }

  console.ecrire(options.csv ? EN_TETE_CSV : EN_TETE);
  std::map<std::string_view, Somme> jours;
  Somme total;
  int nombre = 0;
  int ligne = 0;
  const Alteration a = verifier_journal(contenu, nombre, ligne, [&](const Enregistrement& e) {
    // Dates compare as text: AAAA-MM-JJ sorts like the calendar.
    if (!options.depuis.empty() && e.jour < std::string_view(options.depuis)) return;
    if (!options.jusqua.empty() && e.jour > std::string_view(options.jusqua)) return;
    if (options.csv) {
      imprimer_csv(console, e);
      return;
    }
    imprimer_ligne(console, e);
    jours[e.jour].ajouter(e);
    total.ajouter(e);
  });
  if (a != Alteration::Aucune) {
    console.imprimerErreur("\033[31mERREUR : Journal altéré à l'enregistrement %d (%s).\033[0m\n",
                           ligne, texte_alteration(a));
    return 1;
  }
  if (options.csv) return 0;
  for (const auto& [jour, somme] : jours) imprimer_somme(console, jour, somme);
  imprimer_somme(console, "Total", total);
  console.imprimer("Journal intègre : %d enregistrements, chaîne vérifiée.\n", nombre);
  return 0;
}
