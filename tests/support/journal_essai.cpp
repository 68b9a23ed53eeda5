// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/journal_essai.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include <gtest/gtest.h>

#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"

namespace essai {

// Copies the current TZ before setenv replaces it, since getenv's pointer may not survive that
// call. avait_ tells an unset variable from an empty one, so the destructor can put back exactly
// what was there. The zone is spelt out as a POSIX rule, in which CET-1 means one hour ahead of
// UTC, and tzset makes the C library take it up.
FuseauParis::FuseauParis() {
  if (const char* tz = std::getenv("TZ")) {
    avait_ = true;
    avant_ = tz;
  }
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
}

FuseauParis::~FuseauParis() {
  if (avait_) {
    ::setenv("TZ", avant_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

namespace {

// A line's fields, split at its tabs.
std::vector<std::string> champsDeLaLigne(const std::string& ligne) {
  // Empty fields are kept, as positions matter: "a\t\tb" gives three fields, and an empty line
  // gives one empty field.
  std::vector<std::string> champs;
  std::size_t d = 0;
  for (std::size_t tab; (tab = ligne.find('\t', d)) != std::string::npos; d = tab + 1) {
    champs.push_back(ligne.substr(d, tab - d));
  }
  champs.push_back(ligne.substr(d));
  return champs;
}

std::string sha256(const std::string& texte) {
  unsigned char brut[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  EXPECT_EQ(EVP_Digest(texte.data(), texte.size(), brut, &taille, EVP_sha256(), nullptr), 1);
  std::string hex;
  char deux[3];
  for (unsigned int i = 0; i < taille; ++i) {
    // Two digits per byte, leading zero included: 10 gives "0a", and the 32 bytes of a SHA-256
    // give 64 characters.
    std::snprintf(deux, sizeof deux, "%02x", brut[i]);
    hex += deux;
  }
  return hex;
}

}  // namespace

// Gives the index of the previous record's digest; the record's own digest follows it, then the
// signature if there is one. The other helpers here rely on this layout, so a new record format
// must be added here first.
std::size_t position_precedente(const std::vector<std::string>& champs) {
  // A SIGNATURE_ABSENTE: the stretch's two numbers and two digests.
  if (champs.size() > 2 && champs[2] == "SIGNATURE_ABSENTE") return 7;
  const bool cloture = champs.size() > 2 && champs[2].rfind("CLOTURE_", 0) == 0;
  const std::size_t format = cloture ? 10 : 13;  // where format 2 says "v2"
  // Without "v2", a closure has its digests at a fixed place, while a sale's are counted from its
  // end.
  if (champs.size() <= format || champs[format] != "v2") return cloture ? 10 : champs.size() - 2;
  // Format 2: counted groups of fields, then the digests.
  const auto nombre = [&](std::size_t i) {
    // A count beyond the last field is read as 0, so a truncated line gives an index past its end,
    // which callers catch by size or through at().
    return i < champs.size() ? static_cast<std::size_t>(std::stoul(champs[i])) : 0u;
  };
  // Each count is followed by its groups of four fields. With 2 groups at field 13, the next count
  // is at 13 + 1 + 8 = 22; with 1 group there, the digest is at 22 + 1 + 4 = 27.
  if (cloture) {
    const std::size_t taux = 13;
    const std::size_t grands = taux + 1 + 4 * nombre(taux);
    return grands + 1 + 4 * nombre(grands);
  }
  // Groups of five fields come first, then groups of four: 2 and 1 of them give 18 + 1 + 10 = 29,
  // then 29 + 1 + 4 = 34.
  const std::size_t lignes = 18;
  const std::size_t taux = lignes + 1 + 5 * nombre(lignes);
  return taux + 1 + 4 * nombre(taux);
}

const std::string& precedente(const std::vector<std::string>& champs) {
  return champs.at(position_precedente(champs));
}

const std::string& empreinte(const std::vector<std::string>& champs) {
  return champs.at(position_precedente(champs) + 1);
}

bool signee(const std::vector<std::string>& champs) {
  return champs.size() == position_precedente(champs) + 3;
}

// Recognised by elimination: neither a closure nor a SIGNATURE_ABSENTE, with nothing after the
// digests but an optional signature.
bool vente(const std::vector<std::string>& champs) {
  const bool autre = champs.size() > 2 &&
                     (champs[2].rfind("CLOTURE_", 0) == 0 || champs[2] == "SIGNATURE_ABSENTE");
  const std::size_t p = position_precedente(champs);
  return !autre && (champs.size() == p + 2 || champs.size() == p + 3);
}

// Only lines ended by a newline are taken; a last piece without one is left out.
std::vector<std::vector<std::string>> champsDuJournal(const std::string& contenu) {
  std::vector<std::vector<std::string>> lignes;
  std::size_t debut = 0;
  for (std::size_t fin; (fin = contenu.find('\n', debut)) != std::string::npos; debut = fin + 1) {
    lignes.push_back(champsDeLaLigne(contenu.substr(debut, fin - debut)));
  }
  return lignes;
}

// Expects the journal whole, from record 1, whose previous digest is 64 zeros. Signatures are
// allowed for in the field count but not verified.
void verifierChaine(const std::vector<std::vector<std::string>>& lignes) {
  std::string precedente(64, '0');
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    const auto& champs = lignes[i];
    // Every kind may carry its signature after its digest.
    const std::size_t p = position_precedente(champs);
    ASSERT_GT(p, 0u);
    ASSERT_TRUE(champs.size() == p + 2 || champs.size() == p + 3) << champs.size();
    EXPECT_EQ(champs[0], std::to_string(i + 1));
    EXPECT_EQ(champs[p], precedente);
    // The digest covers the previous digest, then the fields before position p, with a tab after
    // each, the last included. rechainer must build the same text.
    std::string couvert = precedente + "\t";
    for (std::size_t c = 0; c < p; ++c) couvert += champs[c] + "\t";
    EXPECT_EQ(champs[p + 1], sha256(couvert));
    // Carries on from the digest as written, not as recomputed, so one wrong digest is reported
    // once and not again at the records after it.
    precedente = champs[p + 1];
  }
}

int rapportJournal(Console& console, const OptionsJournal& options) {
  HorlogeSysteme horloge;
  StockageTexte stockage(console, horloge);
  return commande_journal(console, stockage, options);
}

int rapportEvenements(Console& console, const OptionsJournal& options) {
  HorlogeSysteme horloge;
  StockageTexte stockage(console, horloge);
  return commande_evenements(console, stockage, options);
}

// Runs the command on a memory console with no input; the text is collected only after the command
// has returned its status.
Rapport rapport(const OptionsJournal& options) {
  ConsoleMemoire cm("");
  const int statut = rapportJournal(cm.console, options);
  return {statut, cm.resultat()};
}

// Recomputes the digests after a test has altered some fields, so that the chain holds again. It
// goes from the first line on, as each digest enters the next: a change in record 2 also changes
// record 3. Sequence numbers stay as they are, and what followed the digests, such as a signature,
// is dropped.
void rechainer(std::vector<std::string>& lignes) {
  std::string precedente(64, '0');
  for (std::string& ligne : lignes) {
    const std::vector<std::string> champs = champsDeLaLigne(ligne);
    const std::size_t p = position_precedente(champs);
    std::string corps;
    for (std::size_t c = 0; c < p; ++c) corps += champs[c] + "\t";
    const std::string empreinte = sha256(precedente + "\t" + corps);
    ligne = corps + precedente + "\t" + empreinte;
    precedente = empreinte;
  }
}

}  // namespace essai
