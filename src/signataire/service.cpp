// SPDX-License-Identifier: GPL-3.0-or-later
#include "signataire/service.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/signataire.h"
#include "app/core_logic/signature.h"

namespace {

constexpr int ATTENTE_PAIR_MS = 5000;  // a peer that sends nothing for this long is dropped
constexpr int PREMIER_FD_SYSTEMD = 3;  // sd_listen_fds' first descriptor

void dire(const std::string& texte) {
  std::fprintf(stderr, "drive-signataire: %s\n", texte.c_str());
}

constexpr const char* AIDE =
    "Usage : drive-signataire [OPTION]...\n"
    "Signe, pour les caisses du groupe, chaque enregistrement qui prolonge la tête\n"
    "qu'il garde de chaque chaîne (le journal des ventes, le journal des événements).\n"
    "\n"
    "      --cle=FICHIER        la clé privée Ed25519 (PEM) ; par défaut la clé\n"
    "                           « cle » que systemd lui confie (LoadCredential)\n"
    "      --etat=DOSSIER       où garder les têtes ; par défaut $STATE_DIRECTORY\n"
    "      --groupe=NOM         le groupe des caisses (drive)\n"
    "      --ecouter=SOCKET     créer cette socket au lieu de celle de systemd\n"
    "      --initialiser-tete=CHAINE --journal=FICHIER\n"
    "                           prendre pour tête de CHAINE (ventes, evenements) le\n"
    "                           dernier enregistrement d'un journal dont la chaîne tient\n"
    "      --help               afficher cette aide\n";

// `nom` carries its own "=", so all that follows it is the value: "--etat=/x" gives "/x", and
// "--etat=" an empty value, which later counts as not given.
bool option(std::string_view argument, std::string_view nom, std::string& valeur) {
  if (!argument.starts_with(nom)) return false;
  valeur = std::string(argument.substr(nom.size()));
  return true;
}

}  // namespace

// Gives -1 when the program must go on, 0 once the help is printed, 2 on a usage error. An option
// given twice keeps its last value.
int lire_options_signataire(int argc, char** argv, OptionsSignataire& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help") {
      std::fputs(AIDE, stdout);
      return 0;
    }
    // Each call stores its value and answers true on a match, which ends the chain; the argument
    // is unknown only when all six have answered false.
    if (!option(a, "--cle=", options.cle) && !option(a, "--etat=", options.etat) &&
        !option(a, "--groupe=", options.groupe) && !option(a, "--ecouter=", options.ecouter) &&
        !option(a, "--initialiser-tete=", options.initialiserChaine) &&
        !option(a, "--journal=", options.journal)) {
      std::fprintf(stderr, "drive-signataire: option inconnue « %s »\n", argv[i]);
      std::fputs("Essayez « drive-signataire --help ».\n", stderr);
      return 2;
    }
  }
  // The environment fills in only what the command line left empty, so an explicit option wins.
  if (options.cle.empty()) {
    if (const char* d = std::getenv("CREDENTIALS_DIRECTORY"); d != nullptr) {
      options.cle = std::string(d) + "/cle";
    }
  }
  if (options.etat.empty()) {
    if (const char* d = std::getenv("STATE_DIRECTORY"); d != nullptr) options.etat = d;
  }
  // Setting a head signs nothing, so it asks for no key, but it needs a journal to read and a
  // valid chain name, since Tetes builds a file name from it.
  const bool initialisation = !options.initialiserChaine.empty();
  if (options.etat.empty() || (!initialisation && options.cle.empty()) ||
      (initialisation &&
       (options.journal.empty() || !nom_de_chaine_valide(options.initialiserChaine)))) {
    std::fputs("drive-signataire: il faut --etat, et --cle ou --initialiser-tete avec --journal\n",
               stderr);
    std::fputs("Essayez « drive-signataire --help ».\n", stderr);
    return 2;
  }
  return -1;
}

namespace {

// The heads, each in a file of its own, written whole and synced before the
// signature it allows is given.
class Tetes {
 public:
  explicit Tetes(std::string dossier) : dossier_(std::move(dossier)) {}

  // A missing file is a chain not yet begun: true, with an empty head. False means that a head may
  // exist but cannot be told, and the caller must not go on as if the chain were new.
  bool lire(const std::string& chaine, TeteChaine& tete) {
    const std::string chemin = dossier_ + "/" + chaine + ".tete";
    // A link makes the open fail with an error other than ENOENT, so it is not mistaken for a new
    // chain; O_NONBLOCK keeps a FIFO put there from blocking the service.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno != ENOENT) return false;
      tete = {};
      return true;
    }
    std::array<char, 128> texte{};
    const ssize_t n = ::read(fd, texte.data(), texte.size());
    ::close(fd);
    // The final newline, written last by `ecrire`, shows that the text is whole; an empty file, a
    // lone newline or a failed read is refused too.
    if (n <= 1 || texte[static_cast<std::size_t>(n - 1)] != '\n') return false;
    return lire_tete(std::string_view(texte.data(), static_cast<std::size_t>(n - 1)), tete);
  }

  // The new head is built beside the old one and renamed over it, so a reader finds one or the
  // other, never a mixture.
  bool ecrire(const std::string& chaine, const TeteChaine& tete) {
    const std::string chemin = dossier_ + "/" + chaine + ".tete";
    const std::string temporaire = chemin + ".tmp";
    const std::string texte = texte_tete(tete) + "\n";
    const int fd =
        ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // A short write counts as a failure. The sync comes before the rename, or a crash could leave
    // the final name on content that never reached the disk.
    const bool ecrit =
        ::write(fd, texte.data(), texte.size()) == static_cast<ssize_t>(texte.size()) &&
        ::fsync(fd) == 0;
    // Closing comes first in the condition, so the descriptor is released on every path, and the
    // rename is tried only when all before it succeeded.
    if (::close(fd) != 0 || !ecrit || ::rename(temporaire.c_str(), chemin.c_str()) != 0) {
      ::unlink(temporaire.c_str());
      return false;
    }
    // The rename itself lasts through a crash only once the directory is synced; success is not
    // reported before that.
    const int dossier = ::open(dossier_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier < 0) return false;
    const bool synchronise = ::fsync(dossier) == 0;
    ::close(dossier);
    return synchronise;
  }

 private:
  std::string dossier_;
};

// A record as a journal file holds it: without the signature a closure
// carries after its digest.
std::string_view sans_signature(std::string_view ligne) {
  // With tabs between fields, "a, digest, signature" becomes "a, digest". The length alone is not
  // enough: the field before must also read as a digest, or a plain record whose last field
  // happens to be that long would lose it.
  const std::size_t dernier = ligne.rfind('\t');
  if (dernier != std::string_view::npos && ligne.size() - dernier - 1 == TAILLE_SIGNATURE) {
    const std::string_view avant = ligne.substr(0, dernier);
    const std::size_t digest = avant.rfind('\t');
    if (digest != std::string_view::npos && empreinte_lisible(avant.substr(digest + 1))) {
      return avant;
    }
  }
  return ligne;
}

}  // namespace

// Replays the journal from an empty head with the same check the service applies to each request.
// The head is written only after the last line has passed, so a broken chain changes nothing; an
// empty journal stores the empty head.
int initialiser_tete(const OptionsSignataire& options) {
  const int fd = ::open(options.journal.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat etat {};
  if (fd < 0 || ::fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode)) {
    // When the open succeeded but the file is not a regular one, errno says nothing useful, hence
    // EINVAL.
    dire(options.journal + " : " + std::strerror(fd < 0 ? errno : EINVAL));
    if (fd >= 0) ::close(fd);
    return 1;
  }
  LecteurLignes lecteur(fd);
  CalculEmpreinte calcul;
  TeteChaine tete;
  std::string_view ligne;
  long long numero = 0;
  while (true) {
    const LecteurLignes::Etat e = lecteur.suivante(ligne);
    if (e == LecteurLignes::Etat::Fin) break;
    // Counted before the check, so that the message names the failing line itself, the first being
    // 1.
    ++numero;
    TeteChaine suivante;
    // A state that is neither a line nor the end stops the replay as surely as a record that does
    // not extend the chain.
    if (e != LecteurLignes::Etat::Ligne || examiner_extension(calcul, tete, sans_signature(ligne),
                                                              suivante) != RefusSignature::Aucun) {
      ::close(fd);
      dire(options.journal + " : la chaîne ne tient pas à la ligne " + std::to_string(numero) +
           " ; tête inchangée");
      return 1;
    }
    tete = suivante;
  }
  ::close(fd);
  Tetes tetes(options.etat);
  if (!tetes.ecrire(options.initialiserChaine, tete)) {
    dire(options.etat + " : " + std::strerror(errno));
    return 1;
  }
  std::printf("tête de %s : %s\n", options.initialiserChaine.c_str(), texte_tete(tete).c_str());
  return 0;
}

namespace {

// Whether the peer's account belongs to the tills' group.
bool pair_admis(int fd, gid_t groupe, uid_t& uid) {
  // These credentials come from the kernel, not from anything the peer writes.
  ucred pair{};
  socklen_t taille = sizeof pair;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &pair, &taille) != 0) return false;
  // Set before any refusal on group grounds, so that the caller can name the account it turns
  // away.
  uid = pair.uid;
  if (pair.gid == groupe) return true;
  std::array<char, 4096> tampon{};
  passwd compte{};
  passwd* trouve = nullptr;
  // An unknown uid is not an error for getpwuid_r: it returns 0 and leaves `trouve` null, so both
  // are tested.
  if (::getpwuid_r(pair.uid, &compte, tampon.data(), tampon.size(), &trouve) != 0 ||
      trouve == nullptr) {
    return false;
  }
  std::vector<gid_t> groupes(64);
  int nombre = static_cast<int>(groupes.size());
  // When the array is too small, the call fails and puts the size needed in `nombre`: for an
  // account in 80 groups, the first try with 64 places fails, the array grows to 80 and the second
  // try fills it.
  if (::getgrouplist(compte.pw_name, compte.pw_gid, groupes.data(), &nombre) < 0) {
    groupes.resize(static_cast<std::size_t>(nombre));
    if (::getgrouplist(compte.pw_name, compte.pw_gid, groupes.data(), &nombre) < 0) return false;
  }
  for (int i = 0; i < nombre; ++i) {
    if (groupes[static_cast<std::size_t>(i)] == groupe) return true;
  }
  return false;
}

// Answers requests against the stored heads. It owns neither the key nor the heads, which must
// outlive it.
class Service {
 public:
  Service(CleSignature& cle, Tetes& tetes) : cle_(cle), tetes_(tetes) {}

  // Every path gives exactly one line ending in a newline. The head is read from disk at each
  // request and not kept in memory, so the file alone says where a chain stands.
  std::string repondre(std::string_view texte) {
    Requete requete;
    if (!lire_requete(texte, requete)) return "REFUS requête illisible\n";
    const std::string chaine(requete.chaine);
    TeteChaine tete;
    if (!tetes_.lire(chaine, tete)) {
      dire("tête de " + chaine + " illisible");
      return "REFUS tête illisible\n";
    }
    // Asking for the head ends here, with nothing signed or moved.
    if (requete.genre == Requete::Genre::Tete) return "TETE " + texte_tete(tete) + "\n";
    TeteChaine suivante;
    const RefusSignature refus = examiner_extension(calcul_, tete, requete.ligne, suivante);
    if (refus != RefusSignature::Aucun) return "REFUS " + texte_refus(refus, tete) + "\n";
    std::string signature;
    // What is signed is the digest of the new head, not the record's text. A failure here comes
    // before the write, so the stored head has not moved.
    if (!cle_.signer(std::string_view(suivante.empreinte.data(), suivante.empreinte.size()),
                     signature)) {
      return "REFUS signature impossible\n";
    }
    // The head moves before the signature leaves: a signature given is
    // never given again for another record of that sequence.
    if (!tetes_.ecrire(chaine, suivante)) {
      dire("tête de " + chaine + " non enregistrée : " + std::strerror(errno));
      return "REFUS tête non enregistrée\n";
    }
    return "OK " + signature + "\n";
  }

 private:
  CleSignature& cle_;
  Tetes& tetes_;
  CalculEmpreinte calcul_;
};

// A send may take only part of the text, so the rest is sent again until none is left.
// MSG_NOSIGNAL turns a peer that has gone into an error return.
bool envoyer(int fd, std::string_view texte) {
  while (!texte.empty()) {
    const ssize_t n = ::send(fd, texte.data(), texte.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    texte.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One peer's requests, a line each, until it closes or stays silent.
void servir_pair(int fd, Service& service) {
  // Bytes received and not yet answered. A read may end anywhere: after "A\nB", A is answered and
  // B waits here for its newline.
  std::string tampon;
  std::array<char, 65536> morceau{};
  while (true) {
    const std::size_t fin = tampon.find('\n');
    if (fin != std::string::npos) {
      // The view points into `tampon`, so the answer must be made before the erase.
      const std::string reponse = service.repondre(std::string_view(tampon).substr(0, fin));
      tampon.erase(0, fin + 1);
      if (!envoyer(fd, reponse)) return;
      // Lines already received are all answered before polling again, or the peer and the service
      // could each wait for the other.
      continue;
    }
    // Reached only when no whole line is held, and before each read, so the buffer never exceeds
    // REQUETE_MAX plus one `morceau`.
    if (tampon.size() > REQUETE_MAX) {
      envoyer(fd, "REFUS requête trop longue\n");
      return;
    }
    pollfd attente{.fd = fd, .events = POLLIN, .revents = 0};
    // The wait starts afresh after each read. Peers are served one at a time, so this limit is
    // what keeps a silent one from holding up the next.
    const int pret = ::poll(&attente, 1, ATTENTE_PAIR_MS);
    if (pret < 0 && errno == EINTR) continue;
    if (pret <= 0) return;
    const ssize_t n = ::recv(fd, morceau.data(), morceau.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    // On a close, an unfinished line left in the buffer is dropped without an answer.
    if (n <= 0) return;
    tampon.append(morceau.data(), static_cast<std::size_t>(n));
  }
}

// Gives a listening descriptor, or -1 once the reason has been printed.
int ecoute(const OptionsSignataire& options) {
  if (options.ecouter.empty()) {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    // The variables can be inherited from a parent process; they count only when LISTEN_PID names
    // this very process.
    if (pid == nullptr || fds == nullptr || std::atol(pid) != static_cast<long>(::getpid()) ||
        std::atoi(fds) < 1) {
      dire("aucune socket reçue de systemd et pas de --ecouter");
      return -1;
    }
    ::fcntl(PREMIER_FD_SYSTEMD, F_SETFD, FD_CLOEXEC);
    return PREMIER_FD_SYSTEMD;
  }
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  // A path exactly as long as the array is refused as well: one byte must remain for the ending
  // zero, which the zeroed structure provides.
  if (options.ecouter.size() >= sizeof adresse.sun_path) {
    dire("chemin de socket trop long");
    return -1;
  }
  std::memcpy(adresse.sun_path, options.ecouter.data(), options.ecouter.size());
  // A socket left by an earlier run goes; anything else stays and fails the bind.
  struct stat etat {};
  // lstat looks at the name itself, so a link to a socket is not taken for one and stays.
  if (::lstat(options.ecouter.c_str(), &etat) == 0 && S_ISSOCK(etat.st_mode)) {
    ::unlink(options.ecouter.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // 0777 without 0117 leaves 0660. The mask must be in place before bind, which creates the file,
  // and is put back afterwards because it holds for the whole process.
  const mode_t masque = ::umask(0117);  // created 0660: the group's tills only
  const bool lie = fd >= 0 &&
                   ::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0 &&
                   ::listen(fd, 64) == 0;
  ::umask(masque);
  if (!lie) {
    dire(options.ecouter + " : " + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Key, group and socket are settled before the first peer is accepted; afterwards the loop ends
// only on an accept error, so any return is a failure, 1.
int servir(const OptionsSignataire& options) {
  std::signal(SIGPIPE, SIG_IGN);
  CleSignature cle;
  if (!cle.charger(options.cle.c_str())) {
    dire(options.cle + " : clé privée illisible");
    return 1;
  }
  std::array<char, 4096> tampon{};
  group entree{};
  group* trouve = nullptr;
  if (::getgrnam_r(options.groupe.c_str(), &entree, tampon.data(), tampon.size(), &trouve) != 0 ||
      trouve == nullptr) {
    dire("groupe inconnu « " + options.groupe + " »");
    return 1;
  }
  // The group's number is looked up once, at the start, whereas a peer's membership is checked at
  // each connection.
  const gid_t groupe = entree.gr_gid;
  const int fd = ecoute(options);
  if (fd < 0) return 1;
  Tetes tetes(options.etat);
  Service service(cle, tetes);
  while (true) {
    // One peer is served to its end before the next is accepted. `repondre` relies on this: it
    // reads, checks and writes a head without a lock, and two at once could both extend the same
    // head.
    const int pair = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (pair < 0) {
      // An interrupted call, or a peer gone before being accepted, concerns no one else: the
      // service goes on.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      dire(std::string("accept : ") + std::strerror(errno));
      return 1;
    }
    uid_t uid = 0;
    if (pair_admis(pair, groupe, uid)) {
      servir_pair(pair, service);
    } else {
      dire("pair refusé (uid " + std::to_string(uid) + ") : hors du groupe " + options.groupe);
      envoyer(pair, "REFUS hors du groupe\n");
    }
    ::close(pair);
  }
}
