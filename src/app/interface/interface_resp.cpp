// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/interface_resp.h"

#include <algorithm>

#include "app/console/console.h"
#include "app/core_logic/client.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/responsable.h"
#include "app/interface/evenements_responsable.h"
#include "app/stockage/stockage.h"

// ---------------------------------------------------------------- listings

namespace {

// The titles follow the order of the arguments in both article displays (reference, weight,
// volume, price); moving a column means changing this line and the two row formats together.
constexpr char ENTETE_ARTICLES[] = "\t Ref\t Poids\t Volume\t Prix\n";
// The third column shows the state as the bare integer held in the table, through the last %d of
// the row format below.
constexpr char ENTETE_CLIENTS[] = "\t NumClient\t Cagnotte\t Etat\n";
// The list and the single display share one customer row.
constexpr char LIGNE_CLIENT[] = "\t %d\t\t %.2f\t\t %d\n\n";

// A count of -1 (file not opened) lists as empty.
int lignes(int nb, int taille) { return std::clamp(nb, 0, taille); }

// Numbers and references are at least 1; the question is not asked again.
int lireCle(Console& console, std::string_view refus) {
  // The bound lives here and the refusal text comes from the caller, so each screen keeps its own
  // wording: 0 and negatives are refused, 1 is the smallest key accepted.
  int valeur = 0;
  console.lireValide(valeur, [](int v) { return v >= 1; }, {.message = refus});
  return valeur;
}

// Shared by the password change and the customer questions, where 0 means yes and 1 means no;
// callers test for 1 to give up and treat what remains as consent.
bool estOuiNon(int v) { return v == 0 || v == 1; }

}  // namespace

void affichArticles(Console& console, const TableArticles& articles) {
  console.ecrire("\t Liste des articles\n\n");
  console.ecrire(ENTETE_ARTICLES);
  // The clamp bounds the loop on both sides: a count of -1 gives 0 rows, so the header stands
  // alone, and a count above the size of the reference column stops at that size.
  for (int i = 0; i < lignes(articles.nbArticles, articles.reference.size()); ++i) {
    console.imprimer<"\t %d\t  %.2f\t  %.2f\t  %.2f\n\n">(articles.reference[i], articles.poids[i],
                                                          articles.volume[i], articles.prix[i]);
  }
}

void affichUnArticle(Console& console, const TableArticles& articles) {
  console.ecrire("\tQuelle est la référence de l'article à rechercher ?\n");
  const int reference = lireCle(console, "\tEntrez une référence valide\n");
  const int i = trouver_index_article(reference, articles.reference, articles.nbArticles);
  // A negative index means that no row carries the reference; leaving here keeps it from being
  // used as a subscript below.
  if (i < 0) {
    console.ecrire("\t Article introuvable\n");
    return;
  }
  console.ecrire(ENTETE_ARTICLES);
  console.imprimer<"\t %d\t %.2f\t %.2f\t  %.2f\n\n">(articles.reference[i], articles.poids[i],
                                                      articles.volume[i], articles.prix[i]);
}

void affichUnClient(Console& console, const TableClients& clients) {
  console.ecrire("\tVeuillez entrer le numéro du client à rechercher\n");
  const int numero = lireCle(console, "\t Veuillez entrez un numéro valide !\n");
  const int i = trouver_index_client(numero, clients.numero, clients.nbClients);
  // Same rule as for the articles: the index is tested before it reaches the columns, and the
  // header is not printed for an unknown customer.
  if (i < 0) {
    console.ecrire("\t Client introuvable\n");
    return;
  }
  console.ecrire(ENTETE_CLIENTS);
  console.imprimer<LIGNE_CLIENT>(clients.numero[i], clients.cagnotte[i], clients.etat[i]);
}

void affichClients(Console& console, const TableClients& clients) {
  console.ecrire("\t Liste des clients\n");
  console.ecrire(ENTETE_CLIENTS);
  for (int i = 0; i < lignes(clients.nbClients, clients.numero.size()); ++i) {
    console.imprimer<LIGNE_CLIENT>(clients.numero[i], clients.cagnotte[i], clients.etat[i]);
  }
  // Printed after an empty table too, so a list with no customers still shows its header and its
  // end.
  console.ecrire("\t Fin de la liste !\n");
}

// ---------------------------------------------------------------- manager session

namespace {

// Serves twice: affiche_resp prints it, and menu_resp gives it as the message for a refused
// choice. The numbers shown must stay in step with the cases of global_resp and with the 0 to 12
// bound in menu_resp.
constexpr std::string_view MENU_RESP =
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

bool estPositif(float v) { return v > 0.0f; }  // refuses -0 and nan too

// cppcheck does not see lireValide fill its first argument when the bound is a
// function's name.
// cppcheck-suppress constParameter
void lirePositif(Console& console, float& valeur, std::string_view message) {
  console.lireValide(valeur, estPositif, {.message = message});
}

// The number typed and its row, or -1 after saying it is not there.
int demanderClient(Console& console, const TableClients& clients, int& numero) {
  console.ecrire("\tEntrez le numéro du client : ");
  // The number goes to the caller's variable before the search, so it is set even when the result
  // is -1.
  numero = lireCle(console, "\t Entrez une valeur valide ! \n");
  const int i = trouver_index_client(numero, clients.numero, clients.nbClients);
  if (i == -1) console.imprimer<"\t Le client %d n'a pas été trouvé. \n">(numero);
  return i;
}

// cppcheck-suppress constParameter
void lireOuiNon(Console& console, int& reponse) {
  // The refusal message does not repeat the question, so the caller prints that first, with its
  // meaning of 0 and 1.
  console.lireValide(reponse, estOuiNon, {.message = "\t Veuillez entrer un choix valide ! \n"});
}

}  // namespace

// Reads the typed word before the stored one, so the manager is asked even when the password file
// then proves unreadable. The outcome is settled and logged first, then told on the screen.
int affichageConnexion(Console& console, Stockage& stockage) {
  console.ecrire("Entrer le mot de passe responsable : ");
  std::string mot;
  console.lireMotSecret(mot);
  std::string chiffre;
  int decalage = 0;
  // Stays at -1 unless the stored word could be read; 0 and -2 are given only after a real
  // comparison.
  int resultat = -1;
  const Resultat lu = stockage.lireMotDePasse(chiffre, decalage);
  if (lu.ok()) {
    // The login compares shifted words.
    dechiffrerCesar(mot, decalage);
    resultat = mot == chiffre ? 0 : -2;
    // A session's acts are the program's that ran it: its version is told
    // at each login.
    std::vector<Evenement> connexion = {
        {resultat == 0 ? TypeEvenement::ConnexionAcceptee : TypeEvenement::ConnexionRefusee,
         "responsable"}};
    // Added to the same list as the login event, so both go to the log in one call with one
    // timestamp; a refused login sends a single event.
    if (resultat == 0) {
      connexion.push_back({TypeEvenement::VersionProgramme, "drive", "-", DRIVE_VERSION});
    }
    // Inside the successful read: with an unreadable password file no word was compared, so
    // neither an accepted nor a refused login is logged.
    stockage.ajouterEvenements(connexion, stockage.horloge().maintenant());
  }
  if (resultat == 0) {
    console.ecrire("+--------------------------------------------+\n");
    console.ecrire("|| Mot de passe correct, bienvenue patron ! ||\n");
    console.ecrire("+--------------------------------------------+\n");
    return 0;
  }
  if (resultat == -1) {
    // A storage that could not be reached already said so.
    if (!lu.signale) console.ecrire("\t Problème ouverture fichier !\n");
    return -1;
  }
  // A wrong word costs a second, as login(1) makes it: guessing is slow.
  console.vider();
  stockage.horloge().attendre(1);
  console.ecrire("+--------------------------------------------------+\n");
  console.ecrire("|| \tMot de passe incorrect, Au revoir ! \t||\n");
  console.ecrire("+--------------------------------------------------+\n");
  return -2;
}

// Runs in two halves, the questions and then the storing, with the three local variables carrying
// the answers from one to the other. The new password does not wait for the exit choice as the
// table edits do.
void affichModifMDP(Console& console, Stockage& stockage) {
  console.ecrire("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n");
  console.ecrire(
      "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n");
  int reponse = 0;
  console.lireValide(reponse, estOuiNon, {.message = "/!/ Entrez une valeur valide /!/"});
  // cppcheck-suppress knownConditionTrueFalse
  if (reponse == 1) {
    console.ecrire("\t Vous quittez le menu de modification du mot de passe.\n");
    return;
  }
  std::string mot;
  std::string confirmation;
  int decalage = 0;
  // A false result has already been explained on the screen, so there is nothing to add and the
  // stored password is left as it was.
  if (demanderNouveauMotDePasse(console, mot, confirmation, decalage)) {
    enregistrerNouveauMotDePasse(console, stockage, mot, confirmation, decalage);
  }
}

bool demanderNouveauMotDePasse(Console& console, std::string& mot, std::string& confirmation,
                               int& decalage) {
  console.ecrire(
      "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES "
      "LETTRES\n\t");
  // Only the end of input can keep a word from being read; it stops the program.
  console.lireMotSecret(mot);
  // The limit itself is accepted, one more is refused. size() counts bytes, so an accented letter
  // typed in UTF-8 counts for two. The refusal comes before the confirmation and the shift are
  // asked, which leaves those two variables untouched.
  if (mot.size() > static_cast<std::size_t>(TAILLE_MAX_MDP)) {
    console.ecrire("\t /!/ Mot de passe trop long /!/ \n");
    return false;
  }
  console.ecrire("Veuillez entrer à nouveau le mot de passe.\n\t");
  console.lireMotSecret(confirmation);
  console.ecrire("\t Veuillez entrer le nouveau décalage\n");
  // 0 is an accepted shift, and no upper bound is set here.
  console.lireValide(decalage, [](int v) { return v >= 0; },
                     {.message = "\t Veuillez entrer un nombre valide : "});
  return true;
}

// Takes `mot` by non-const reference because it is shifted in place: after matching words, the
// caller's string holds the shifted form, even when the storing then fails.
int enregistrerNouveauMotDePasse(Console& console, Stockage& stockage, std::string& mot,
                                 const std::string& confirmation, int decalage) {
  bool enregistre = false;
  // The comparison must come before the shift: `confirmation` stays as typed, so comparing it with
  // an already shifted word would refuse matching entries for most shifts.
  if (mot != confirmation) {
    console.ecrireErreur("\tLes mot de passe ne sont pas identiques !\n");
  } else {
    chiffrementCesar(mot, decalage);
    // The word and its shift are stored in one call because the login reads both back: it needs
    // the shift to prepare the typed word.
    const Resultat r = stockage.enregistrerMotDePasse(mot, decalage);
    signaler(console, r, Operation::MotDePasse);
    enregistre = r.ok();
  }
  // Two different words and a failed storing both leave the flag false, so they share the closing
  // error line and the -1, and neither logs a change.
  if (enregistre) {
    // That it changed, never what it is.
    stockage.ajouterEvenements(
        {{TypeEvenement::MotDePasseModifie, stockage.nom(Donnee::MotDePasse)}},
        stockage.horloge().maintenant());
    console.ecrire("\t Mot de passe modifié !\n");
    return 0;
  }
  console.ecrire("\t/!/ Erreur lors du changement de mot de passe. /!/\n");
  return -1;
}

void affiche_resp(Console& console) { console.ecrire(MENU_RESP); }

// The choice lands in the caller's variable. 0 is let through although the menu does not list it,
// and global_resp answers it; -1 or 13 is refused here.
void menu_resp(Console& console, int& choix) {
  affiche_resp(console);
  console.ecrire("Vous choisissez: ");
  // A rejected choice draws the whole menu again, with another prompt.
  console.lireValide(choix, [](int v) { return v >= 0 && v <= 12; },
                     {.message = MENU_RESP,
                      .flux = Flux::Sortie,
                      .purgerAvant = true,
                      .relance = "Veuillez entrer un choix valide : "});
}

// The order matters: the session is opened before anything is read, the tables are loaded before
// unfinished checkouts are applied to the customers, and the menu starts once all that has
// succeeded. An early return leaves before any edit was possible.
void global_resp(Console& console, Stockage& stockage) {
  const Resultat ouverte = stockage.ouvrirSessionResponsable();
  if (!ouverte.ok()) {
    signaler(console, ouverte, Operation::SessionResponsable);
    return;
  }
  // The first session of a day closes the days before it; what stops that
  // is the next sale's to tell.
  stockage.cloturerJournees();
  // Each table edit is kept twice until the save: in these tables, which the screens show, and in
  // the lists below, which the storage receives. An edit made in a table without an entry in its
  // list would be visible here but not handed to the save.
  TableArticles articles;
  TableClients clients;
  if (!stockage.charger(articles, clients).ok()) return;
  // Checkouts that did not reach the register, of customers in no session.
  if (!annoncerReprises(console, stockage.reprendre(-1, clients))) return;
  // What the save applies to the register as stored then.
  ModificationsRegistre modifications;
  // What the save applies to the catalogue as stored then.
  ModificationsCatalogue catalogue;
  // The catalogue's changes, for the events log once saved.
  std::vector<Evenement> changementsCatalogue;
  ArticleAvant avant;
  int choix = 0;
  while (true) {
    menu_resp(console, choix);
    // The breaks leave the switch, not the loop: the menu comes back after them, and the loop ends
    // at the return under default.
    switch (choix) {
      case 0: console.ecrire("Veuillez entrer un choix valide ! \n"); break;
      case 1: affichArticles(console, articles); break;
      case 2: affichUnArticle(console, articles); break;
      case 3: affichUnClient(console, clients); break;
      case 4: affichClients(console, clients); break;
      case 5:
        // The dialogue is passed as a function: ajouterArticle does the adding and
        // affichAjoutArticle asks the questions. A result other than 0 records nothing.
        if (ajouterArticle(console, articles, CAPACITE_CATALOGUE, affichAjoutArticle) == 0) {
          // The new article is taken from the last row: if the count went from 5 to 6, its index
          // is 5.
          const int i = articles.nbArticles - 1;
          const auto r = static_cast<std::size_t>(i);
          // The entry takes the values of the row as they stand now. A later change to the same
          // article appends its own entry, so the list keeps the edits in the order they were
          // made.
          catalogue.push_back({.genre = ModificationArticle::Genre::Ajout,
                               .reference = articles.reference[i],
                               .poids = articles.poids[r],
                               .volume = articles.volume[r],
                               .prix = articles.prix[r]});
          changementsCatalogue.push_back(article_ajoute(articles, i));
        }
        break;
      case 6:
        // Clears what an earlier edit left, so that `fait` below speaks of this deletion alone.
        avant = {};
        supprimerArticle(console, articles, affichSupprimerArticle, &avant);
        if (avant.fait) {
          // The entry needs the reference alone, and it comes from `avant` because the row has
          // left the table by now.
          catalogue.push_back(
              {.genre = ModificationArticle::Genre::Suppression, .reference = avant.reference});
          changementsCatalogue.push_back(article_supprime(avant));
        }
        break;
      case 7: {
        avant = {};
        modifierArticle(console, articles, affichModifierArticle, &avant);
        // The row is found again by its reference, to read the new values from the table. An edit
        // that was not made gives -1, so neither list grows.
        const int i = avant.fait ? articles.reference.trouver(avant.reference) : -1;
        if (i >= 0) {
          const auto r = static_cast<std::size_t>(i);
          catalogue.push_back({.genre = ModificationArticle::Genre::Modification,
                               .reference = avant.reference,
                               .poids = articles.poids[r],
                               .volume = articles.volume[r],
                               .prix = articles.prix[r]});
          // The event receives both sides: the old values from `avant` and the new ones from row
          // i, whereas the catalogue entry above carries just the new ones.
          changementsCatalogue.push_back(article_modifie(avant, articles, i));
        }
        break;
      }
      case 8:
        // As with the articles, the new customer is read from the last row; the recorded entry
        // sets its number and leaves the other fields at their defaults.
        if (ajouterClient(console, clients, CAPACITE_REGISTRE, affichAjoutClient)) {
          modifications.push_back({.genre = ModificationClient::Genre::Ajout,
                                   .numero = clients.numero[clients.nbClients - 1]});
        }
        break;
      // This screen and the deletion add their own entries to `modifications`, which is why they
      // receive the list and nothing is recorded here.
      case 9: affichModifClient(console, clients, modifications); break;
      case 10: suppressionClient(console, stockage, clients, modifications); break;
      case 11: affichModifMDP(console, stockage); break;
      // Reached by 12 alone, since menu_resp lets through 0 to 12 and the cases above take 0 to
      // 11.
      default: {
        // Both saves run before any status line; a failed one is never announced as done.
        const Resultat articlesEnregistres = stockage.enregistrerCatalogue(catalogue);
        signaler(console, articlesEnregistres, Operation::Catalogue);
        // Tried even when the catalogue save failed, so both results are known before anything is
        // cleared or announced.
        const Resultat registre = stockage.enregistrerRegistre(modifications);
        signaler(console, registre, Operation::Registre);
        // When the storage ties the two saves together, a catalogue success counts only if the
        // register succeeded too. With the catalogue written and the register refused, tied saves
        // keep the article changes for the next try; untied ones count them as saved.
        const bool articlesSauves =
            articlesEnregistres.ok() && (registre.ok() || !stockage.enregistrementsLies());
        const bool clientsSauves = registre.ok();
        // Must come before the lists are cleared, since it is given both of them along with the
        // two outcomes.
        journaliser_sauvegarde(stockage, articlesSauves, clientsSauves, changementsCatalogue,
                               modifications);
        // Saved changes are in the catalogue now, as below for the register.
        if (articlesSauves) {
          // The two lists describe the same edits, one for the storage and one for the log, so
          // they are emptied together. If the register alone failed, the next 12 sends an empty
          // catalogue list with the customer changes still waiting.
          changementsCatalogue.clear();
          catalogue.clear();
        }
        // Saved changes are in the register now: a later save must not apply
        // them twice.
        if (clientsSauves) modifications.clear();
        // A saved table holds the whole file now: no backup at a later save
        // (after a failed one the menu comes back and 12 saves again).
        // cppcheck-suppress unreadVariable
        if (articlesSauves) articles.tronquee = false;
        // cppcheck-suppress unreadVariable
        if (clientsSauves) clients.tronquee = false;
        if (articlesSauves) {
          console.ecrire("Sauvegarde des articles effectuée.\n");
        } else {
          console.ecrireErreur("Sauvegarde des articles non effectuée.\n");
        }
        if (clientsSauves) {
          console.ecrire("Sauvegarde des clients effectuée.\n");
        } else {
          console.ecrireErreur("Sauvegarde des clients non effectuée.\n");
        }
        // One failure is enough to stay: this break goes back to the menu with the tables and the
        // unsaved lists intact, and the session ends once both outcomes are good.
        if (!articlesSauves || !clientsSauves) {
          // The edits stay in memory: the manager may mend the disk and save again.
          console.ecrireErreur(
              "Les modifications sont conservées : corrigez le problème, puis choisissez 12 pour "
              "réessayer.\n");
          break;
        }
        console.ecrire("Au revoir !\n");
        return;
      }
    }
  }
}

// Fills the caller's variables and adds nothing to the table itself. For a reference already
// present, the weight, volume and price keep whatever the caller had put there.
void affichAjoutArticle(Console& console, const TableArticles& articles, int& reference,
                        float& poids, float& volume, float& prix) {
  console.ecrire("\t Entrez la ref du nouveau produit\n");
  reference = lireCle(console, "\t Veuillez entrer une référence valide.\n");
  if (trouver_index_article(reference, articles.reference, articles.nbArticles) != -1) return;
  console.ecrire("\t Entrez le poids du nouveau produit\n");
  lirePositif(console, poids, "\t Veuillez entrer un poids valide.\n");
  console.ecrire("\t Entrez le volume du nouveau produit\n");
  lirePositif(console, volume, "\t Veuillez entrer un volume valide.\n");
  console.ecrire("\t Entrez le prix du nouveau produit\n");
  lirePositif(console, prix, "\t Veuillez entrer un prix valide.\n");
}

// Reads the reference without looking it up: it has no table to search, so an unknown reference
// goes back to the caller like any other.
void affichSupprimerArticle(Console& console, int& reference) {
  console.ecrire("\t Quelle est la référence de l'article que vous voulez supprimer ?\n");
  reference = lireCle(console, "\t Veuillez entrer une référence valide.\n");
}

// Asks for all three new values without checking that the reference exists, and offers no way to
// keep a current one: the manager types again what should not change. 0 is refused for each.
void affichModifierArticle(Console& console, int& reference, float& poids, float& volume,
                           float& prix) {
  console.ecrire("\t Quelle est la référence de l'article que vous voulez modifier ?\n");
  reference = lireCle(console, "\t Veuillez entrer une référence correcte !\n");
  console.ecrire("\t Quel est le nouveau poids à entrer ?\n");
  lirePositif(console, poids, "\t Veuillez entrer un poids correct !\n");
  console.ecrire("\t Quel est le nouveau volume à entrer ?\n");
  lirePositif(console, volume, "\t Veuillez entrer un volume correct !\n");
  console.ecrire("\t Quel est le nouveau prix à entrer ?\n");
  lirePositif(console, prix, "\t Veuillez entrer un prix correct !\n");
}

void affichAjoutClient(Console& console, const TableClients& clients, int& numero) {
  console.ecrire("\t Veuillez entrer le numéro du nouveau client\n");
  numero = lireCle(console, "Entrez un numéro valide !\n");
  // The message is all this does about a duplicate: the number still goes back to the caller, and
  // no status is returned with it.
  if (trouver_index_client(numero, clients.numero, clients.nbClients) != -1) {
    console.ecrireErreur("\t /!/ Client déjà existant. /!/\n");
  }
}

// Flips the state in the table at once, so the lists show it right away, and records the change
// for the save. An unknown number or a "no" changes neither.
void affichModifClient(Console& console, TableClients& clients,
                       // cppcheck-suppress constParameter
                       ModificationsRegistre& modifications) {
  int numero = 0;
  const int i = demanderClient(console, clients, numero);
  if (i == -1) return;
  // Read once, before the row changes: the question, the new state, the recorded old state and the
  // closing message all rest on it. Any state other than ETAT_ACTIF is treated as suspended.
  const bool actif = clients.etat[i] == ETAT_ACTIF;
  if (actif) {
    console.ecrire(
        "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non "
        "= 1 )\n ");
  } else {
    console.imprimer<
        "\t La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / "
        "Non = 1 )\n">(clients.numero[i]);
  }
  int reponse = 0;
  lireOuiNon(console, reponse);
  if (reponse == 1) {
    console.ecrire("\t La cagnotte n'a pas été changé. Au revoir ! \n");
    return;
  }
  const int etat = actif ? ETAT_SUSPENDU : ETAT_ACTIF;
  clients.etat[i] = etat;
  // Each flip adds its own entry. Suspending and then reactivating one customer leaves two, the
  // first with active as its old state and the second with suspended, rather than cancelling out.
  modifications.push_back({.genre = ModificationClient::Genre::Etat,
                           .numero = numero,
                           .etat = etat,
                           .cagnotteAvant = clients.cagnotte[static_cast<std::size_t>(i)],
                           .etatAvant = actif ? ETAT_ACTIF : ETAT_SUSPENDU});
  console.ecrire(actif ? "\t La cagnotte est maintenant suspendu\n"
                       : "\t La cagnotte n'est plus suspendu\n");
}

// Finds the row, takes the hold on the customer, asks for confirmation, records the deletion and
// then removes the row. Each way out before the recording leaves the table and the list unchanged.
void suppressionClient(Console& console, Stockage& stockage, TableClients& clients,
                       // cppcheck-suppress constParameter
                       ModificationsRegistre& modifications) {
  int numero = 0;
  const int i = demanderClient(console, clients, numero);
  if (i == -1) return;
  // A customer shopping now keeps its row; one deleted stays held until the
  // session ends, so that nobody shops as that customer before the save.
  const Resultat tenu = stockage.prendreClient(numero);
  if (!tenu.ok()) {
    // A customer busy at another station is an ordinary case with its own wording; other failures
    // go through the common report, with the number added.
    if (tenu.echec == Echec::Occupe) {
      console.imprimerErreur(
          "\t /!/ Le client %d est en session sur un autre poste : il ne peut pas être supprimé. "
          "/!/\n",
          numero);
    } else {
      signaler(console, tenu, Operation::ClientEnSession, numero);
    }
    return;
  }
  // Asked once the hold is taken, so the customer cannot start shopping elsewhere while the
  // manager is still deciding.
  console.ecrire("\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n");
  int reponse = 0;
  lireOuiNon(console, reponse);
  if (reponse == 1) {
    // A hold an earlier deletion of that number took stays until the end.
    const bool dejaSupprime =
        std::any_of(modifications.begin(), modifications.end(), [&](const ModificationClient& m) {
          return m.genre == ModificationClient::Genre::Suppression && m.numero == numero;
        });
    // Say customer 7 was deleted, added again, and a second deletion is then declined: the list
    // still holds the first deletion, so the hold stays. Without such an entry, the hold taken
    // above served this question alone and is given back.
    if (!dejaSupprime) stockage.libererClient(numero);
    console.imprimer<"\t Le client %d n'a pas été supprimé.\n">(clients.numero[i]);
    return;
  }
  // Recorded before the row is removed, because the pot and the state are read from row i, which
  // no longer belongs to this customer afterwards.
  modifications.push_back({.genre = ModificationClient::Genre::Suppression,
                           .numero = numero,
                           .cagnotteAvant = clients.cagnotte[static_cast<std::size_t>(i)],
                           .etatAvant = clients.etat[static_cast<std::size_t>(i)]});
  retirerLigne(clients, i);
  // Uses the typed number, since row i is gone; the refusal above could still read it from the
  // table.
  console.imprimer<"Le client %d a été supprimé.\n">(numero);
}
