// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Manager data: the article file, the article edits, the addition of a
// customer, the article look-up and the password file.

#include <cstddef>
#include <string>

#include "app/core_logic/fichier.h"
#include "app/core_logic/fusion_catalogue.h"
#include "app/core_logic/tables.h"

class Console;

// Stores the first matching row in `resultat`, or -1 after saying so.
void rechercheRefArticle(Console& console, const ColonneCles& reference, int valeur, int& resultat,
                         int nbLignes);

// Loads donnee/articles.txt; returns the rows read or -1 when the file cannot
// be opened (the table is then empty, with a count of 0).
int chargementArticles(Console& console, TableArticles& articles, int capacite);
// Writes donnee/articles.txt; returns 0, or -1 after reporting the failure.
int sauvegardArticles(Console& console, const TableArticles& articles);
// The same save without the failure's text: false with errno telling why.
bool ecrire_articles(Console& console, const TableArticles& articles);
// Rewrites donnee/articles.txt from the records it holds now with
// `modifications` merged in (fusion_catalogue.h), one record at a time, as
// reecrire_clients does for the register: a file read only in part is kept
// as articles.txt.bak first. Prints nothing but the backup line; false on
// failure, errno telling why.
// `avantSynchro` and `fermeture` as for reecrireFichierDonnees.
bool reecrire_articles(Console& console, const ModificationsCatalogue& modifications,
                       const AvantSynchro& avantSynchro = {},
                       FermetureDifferee* fermeture = nullptr);
// The same with no modification, for a file known to hold the rows
// `articles` was loaded with, whole, and nothing changed since: its rows
// are written from the table instead of being read again.
bool recopier_articles(Console& console, const TableArticles& articles,
                       const AvantSynchro& avantSynchro = {},
                       FermetureDifferee* fermeture = nullptr);
// One line of donnee/articles.txt, newline included, as
// "\t %d\t  %.2f\t %.2f\t %.2f\n" writes it, into at least 256 bytes; gives its
// length.
int formater_article(char* tampon, int reference, float poids, float volume, float prix);

// ---------------------------------------------------------------- article and customer edits

// Each edit runs its dialogue, handed by the manager's screens (which know
// the prompts), then changes the table.
using DialogueAjoutArticle = void (*)(Console&, const TableArticles&, int& reference, float& poids,
                                      float& volume, float& prix);
using DialogueReference = void (*)(Console&, int& reference);
using DialogueModifArticle = void (*)(Console&, int& reference, float& poids, float& volume,
                                      float& prix);
using DialogueAjoutClient = void (*)(Console&, const TableClients&, int& numero);

// Runs the add dialogue, then stores the article at the end.
// 0: added; -1: reference already there; -2: table full.
int ajouterArticle(Console& console, TableArticles& articles, int capacite,
                   DialogueAjoutArticle dialogue);
// A row as it was before an edit, for the events log; `fait` when the edit
// found its row.
struct ArticleAvant {
  bool fait = false;
  int reference = 0;
  float poids = 0.0f, volume = 0.0f, prix = 0.0f;
};
// Runs the delete dialogue; the later rows move down to close the gap.
void supprimerArticle(Console& console, TableArticles& articles, DialogueReference dialogue,
                      ArticleAvant* avant = nullptr);
// Runs the modify dialogue; the row keeps its place and its reference.
void modifierArticle(Console& console, TableArticles& articles, DialogueModifArticle dialogue,
                     ArticleAvant* avant = nullptr);
// Runs the add dialogue; a new customer starts with an empty, active pot.
// True when one was added (at the end).
bool ajouterClient(Console& console, TableClients& clients, int capacite,
                   DialogueAjoutClient dialogue);

// ---------------------------------------------------------------- password file

// The longest password the change screen stores, in bytes.
inline constexpr int TAILLE_MAX_MDP = 20;

// The largest password file read, in bytes; a larger one is unreadable.
inline constexpr std::size_t TAILLE_MAX_FICHIER_MDP = 1 << 16;

// Moves every ASCII letter forward by `decalage` within its case, in place.
void chiffrementCesar(std::string& mot, int decalage);
// Also moves forward: the login compares shifted words, nothing is shifted back.
void dechiffrerCesar(std::string& mot, int decalage);
// 0: `mot` is the password; -1: donnee/mdp.txt unreadable (not a regular
// file, or over TAILLE_MAX_FICHIER_MDP bytes, included) or without a word and
// a number; -2: wrong word. `mot` is left shifted when the file was read.
int decodageMDP(std::string& mot);
// Reads donnee/mdp.txt: the shifted word and its shift; false when the file
// cannot be read (as decodageMDP's -1).
bool lire_mot_de_passe(std::string& chiffre, int& decalage);
// The same from the password file's text; and the text the file holds for
// a shifted word and its shift.
bool lire_mot_de_passe(const std::string& texte, std::string& chiffre, int& decalage);
std::string texte_mot_de_passe(const std::string& chiffre, int decalage);
// Writes an already shifted word and its shift to donnee/mdp.txt, private;
// false, with nothing replaced, as enregistrerMotDePasse's failure.
bool ecrire_mot_de_passe(const std::string& chiffre, int decalage);
// Writes the shifted word and its shift to donnee/mdp.txt; 0, or -1 after
// saying so (`mot` is then left as it was). A file there that could not be
// read as the password file is not replaced.
int enregistrerMotDePasse(Console& console, std::string& mot, int decalage);
// -1 when the two words differ (after saying so), else enregistrerMotDePasse's result.
int verifModifMDP(Console& console, std::string& mot, const std::string& confirmation,
                  int decalage);
