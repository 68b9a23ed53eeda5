// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/disque/memoire.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Keeps a file tree in memory and tells what the running program sees from what a power cut would
// leave. Names lead to shared inodes through two tables, a current and a durable one, and an inode
// holds its bytes and attributes twice in the same way. Ordinary calls change the current side;
// syncing a file makes its bytes and attributes durable, syncing a directory its names, and
// couperCourant brings the durable side back. A file made through ouvrir thus needs both syncs to
// survive with its contents. Descriptors hold the inode itself, so an open file outlives its name.
struct DisqueMemoire::Inode {
  bool dossier = false;
  mode_t mode = 0;
  ino_t numero = 0;
  std::string donnees;
  std::string durables;  // the bytes as of the last sync
  std::map<std::string, std::string> attributs;
  std::map<std::string, std::string> attributsDurables;
  timespec modification{};
  timespec changement{};
};

// What one descriptor holds. Both kinds of lock live here, so closing the descriptor lets them go,
// and the shared pointer keeps the inode alive after its last name is removed.
struct DisqueMemoire::Description {
  std::shared_ptr<Inode> inode;
  // The normalised path as of the opening; synchroniser uses it to find a directory's names.
  std::string chemin;
  off_t position = 0;
  int drapeaux = 0;
  int verrou = 0;  // flock's: 0, LOCK_SH or LOCK_EX
  struct Plage {
    off_t debut;
    off_t longueur;  // 0: to the end, whatever it becomes
    short type;
  };
  std::vector<Plage> plages;  // open file description locks
};

namespace {

// "a//b/./c/" as "a/b/c"; "" and "./" as ".".
std::string normaliser(std::string_view chemin) {
  std::string r;
  std::size_t i = 0;
  while (i < chemin.size()) {
    const std::size_t fin = std::min(chemin.find('/', i), chemin.size());
    const std::string_view partie = chemin.substr(i, fin - i);
    // Empty parts come from doubled, leading or trailing slashes, so "/a" and "a" are the same
    // name here. A ".." is kept as an ordinary part.
    if (!partie.empty() && partie != ".") {
      if (!r.empty()) r += '/';
      r += partie;
    }
    // When no slash is left, fin is the size, and this step past it ends the loop.
    i = fin + 1;
  }
  return r.empty() ? std::string(".") : r;
}

// Expects a normalised path. A name without a slash has "." as its parent, and so has "." itself,
// which is why searches for a directory's children leave "." out.
std::string parentDe(const std::string& chemin) {
  const std::size_t barre = chemin.rfind('/');
  return barre == std::string::npos ? std::string(".") : chemin.substr(0, barre);
}

// The access mode is a value under a mask, not a set of bits: O_RDONLY is 0 on Linux and could not
// be tested with a plain &.
bool ecrivable(int drapeaux) { return (drapeaux & O_ACCMODE) != O_RDONLY; }
bool lisible(int drapeaux) { return (drapeaux & O_ACCMODE) != O_WRONLY; }

// Lets a failing call set errno and return in one statement; the -1 converts to ssize_t or off_t
// where the caller needs it.
int echec(int erreur) {
  errno = erreur;
  return -1;
}

}  // namespace

DisqueMemoire::DisqueMemoire() {
  noms_["."] = nouvelInode(true, 0755);
  // The root is durable from the start, so a cut always leaves a directory to build on. The copied
  // table points to the same inode.
  nomsDurables_ = noms_;
}

DisqueMemoire::~DisqueMemoire() = default;

std::shared_ptr<DisqueMemoire::Inode> DisqueMemoire::nouvelInode(bool dossier, mode_t mode) {
  auto inode = std::make_shared<Inode>();
  inode->dossier = dossier;
  // Keeps the permission bits and the set-id and sticky bits; the file type comes from `dossier`
  // when a stat is filled in.
  inode->mode = mode & 07777;
  inode->numero = prochainInode_++;
  toucher(*inode);
  return inode;
}

// Time is a counter of nanoseconds moved by one at each change, not the system's clock: successive
// changes get different times and the same run gives the same ones. A count of 1,500,000,000 reads
// as 1 s and 500,000,000 ns.
void DisqueMemoire::toucher(Inode& inode) const {
  ++instant_;
  inode.modification = {.tv_sec = instant_ / 1'000'000'000, .tv_nsec = instant_ % 1'000'000'000};
  inode.changement = inode.modification;
}

void DisqueMemoire::toucherDossierDe(const std::string& chemin) {
  // at() throws for a missing parent, so the calls that add a name check parentValide first.
  toucher(*noms_.at(parentDe(chemin)));
}

// Returns the error number, or 0, without setting errno: callers choose when it becomes the
// failure and may prefer another error.
int DisqueMemoire::parentValide(const std::string& chemin) const {
  const auto parent = noms_.find(parentDe(chemin));
  if (parent == noms_.end()) return ENOENT;
  return parent->second->dossier ? 0 : ENOTDIR;
}

DisqueMemoire::Description* DisqueMemoire::description(int fd) {
  const auto d = descriptions_.find(fd);
  if (d == descriptions_.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &d->second;
}

// Makes the missing parents too, the recursion ending at "." which the constructor made. What it
// adds is durable at once, without a sync; a name already there is left as it is.
void DisqueMemoire::poserDossier(const std::string& chemin) {
  const std::string c = normaliser(chemin);
  if (noms_.contains(c)) return;
  poserDossier(parentDe(c));
  noms_[c] = nouvelInode(true, 0755);
  nomsDurables_[c] = noms_[c];
}

// Sets a file up as if it had been synced long ago, name and bytes. An existing file of that name
// gets a new inode, so descriptors open on the old one keep the old bytes. The mode is taken as
// given, without the mask ouvrir applies.
void DisqueMemoire::poser(const std::string& chemin, std::string_view contenu, mode_t mode) {
  const std::string c = normaliser(chemin);
  poserDossier(parentDe(c));
  auto inode = nouvelInode(false, mode);
  inode->donnees = contenu;
  inode->durables = contenu;
  noms_[c] = inode;
  nomsDurables_[c] = inode;
}

// Gives the bytes the program would read now, synced or not; to see what a cut leaves, call
// couperCourant first.
std::optional<std::string> DisqueMemoire::contenu(const std::string& chemin) const {
  const auto trouve = noms_.find(normaliser(chemin));
  if (trouve == noms_.end() || trouve->second->dossier) return std::nullopt;
  return trouve->second->donnees;
}

std::vector<std::string> DisqueMemoire::noms(const std::string& dossier) const {
  const std::string d = normaliser(dossier);
  std::vector<std::string> r;
  for (const auto& [nom, inode] : noms_) {
    // Only direct children match: "a/b/c" has the parent "a/b" and is not listed under "a". The
    // prefix and its slash are then cut off, 4 characters for "a/b"; names under "." have no
    // prefix.
    if (nom != "." && parentDe(nom) == d) r.push_back(nom.substr(d == "." ? 0 : d.size() + 1));
  }
  return r;
}

// Loses what was not synced. Descriptors go with their locks, names return to the durable table,
// and each inode left gets its durable bytes and attributes back: a file whose name was synced but
// not its bytes comes back empty. Modes and times have no durable copy and stay.
void DisqueMemoire::couperCourant() {
  descriptions_.clear();
  noms_ = nomsDurables_;
  for (auto& [nom, inode] : noms_) {
    inode->donnees = inode->durables;
    inode->attributs = inode->attributsDurables;
  }
}

int DisqueMemoire::ouvrir(const char* chemin, int drapeaux, mode_t mode) {
  const std::string c = normaliser(chemin);
  auto trouve = noms_.find(c);
  std::shared_ptr<Inode> inode;
  if (trouve == noms_.end()) {
    // The parent is checked before O_CREAT, so a path through a plain file gives ENOTDIR, not
    // ENOENT, whatever the flags.
    if (const int e = parentValide(c); e != 0) return echec(e);
    if ((drapeaux & O_CREAT) == 0) return echec(ENOENT);
    // Stands in for a umask of 022: 0666 becomes 0644. The new name enters only the current table,
    // and a cut drops it until its directory is synced.
    inode = nouvelInode(false, mode & ~mode_t{022});
    noms_[c] = inode;
    toucherDossierDe(c);
  } else {
    inode = trouve->second;
    if ((drapeaux & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) return echec(EEXIST);
    if (inode->dossier && ecrivable(drapeaux)) return echec(EISDIR);
    if (!inode->dossier && (drapeaux & O_DIRECTORY) != 0) return echec(ENOTDIR);
    // An empty file is left alone here, so truncating it does not move its times.
    if ((drapeaux & O_TRUNC) != 0 && ecrivable(drapeaux) && !inode->donnees.empty()) {
      inode->donnees.clear();
      toucher(*inode);
    }
  }
  // Numbers only go up, so a descriptor used after its closing fails with EBADF instead of
  // reaching another file.
  const int fd = prochainFd_++;
  Description& d = descriptions_[fd];
  d.inode = inode;
  d.chemin = c;
  d.drapeaux = drapeaux;
  return fd;
}

int DisqueMemoire::creerTemporaire(char* gabarit, int drapeaux) {
  const std::size_t n = std::strlen(gabarit);
  constexpr std::size_t ALEA = 6;
  if (n < ALEA || std::string_view(gabarit + n - ALEA) != "XXXXXX") return echec(EINVAL);
  static constexpr char LETTRES[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int essai = 0; essai < 100; ++essai) {
    // The name is drawn from a counter rather than at random, so a test that repeats the same
    // calls gets the same names.
    unsigned long t = ++tirage_ * 2654435761UL;
    for (std::size_t i = 0; i < ALEA; ++i) {
      // sizeof counts the closing NUL, hence the -1, which leaves 62 letters. The six places are
      // the remainders of repeated divisions by 62, written into the caller's template.
      gabarit[n - ALEA + i] = LETTRES[t % (sizeof LETTRES - 1)];
      t /= sizeof LETTRES - 1;
    }
    const int fd = ouvrir(gabarit, O_RDWR | O_CREAT | O_EXCL | drapeaux, 0600);
    // Only a name already taken is worth another draw; success or another error goes back at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return echec(EEXIST);
}

// Closing syncs nothing: bytes written stay visible to later openings but are still lost at a cut.
int DisqueMemoire::fermer(int fd) {
  if (descriptions_.erase(fd) == 0) return echec(EBADF);
  return 0;
}

ssize_t DisqueMemoire::lireA(int fd, void* tampon, std::size_t taille, off_t position) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  if (d->inode->dossier) return echec(EISDIR);
  // A negative position is reported as EINVAL even on a descriptor that cannot be read.
  if (!lisible(d->drapeaux) || position < 0) return echec(position < 0 ? EINVAL : EBADF);
  const std::string& octets = d->inode->donnees;
  const auto debut = static_cast<std::size_t>(position);
  // At or past the end a read gives 0, the end of file; this also keeps the subtraction below from
  // wrapping round.
  if (debut >= octets.size()) return 0;
  const std::size_t n = std::min(taille, octets.size() - debut);
  std::memcpy(tampon, octets.data() + debut, n);
  return static_cast<ssize_t>(n);
}

ssize_t DisqueMemoire::lire(int fd, void* tampon, std::size_t taille) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  const ssize_t n = lireA(fd, tampon, taille, d->position);
  // lireA leaves the position alone, so it is moved here, by the bytes really read and not by
  // those asked for.
  if (n > 0) d->position += n;
  return n;
}

ssize_t DisqueMemoire::ecrireA(int fd, const void* tampon, std::size_t taille, off_t position) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  if (!ecrivable(d->drapeaux)) return echec(EBADF);
  if (position < 0) return echec(EINVAL);
  // Only the current bytes change; the durable ones wait for synchroniser. A directory cannot get
  // here, as ouvrir refuses to open one for writing.
  std::string& octets = d->inode->donnees;
  // As on Linux, an appending description writes at the end whatever asked.
  const std::size_t debut =
      (d->drapeaux & O_APPEND) != 0 ? octets.size() : static_cast<std::size_t>(position);
  // A gap before the write reads as zeros: 2 bytes written at 5 in a file of 3 make it 7 long,
  // with bytes 3 and 4 zero.
  if (octets.size() < debut + taille) octets.resize(debut + taille, '\0');
  if (taille > 0) std::memcpy(octets.data() + debut, tampon, taille);
  toucher(*d->inode);
  return static_cast<ssize_t>(taille);
}

ssize_t DisqueMemoire::ecrire(int fd, const void* tampon, std::size_t taille) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  // ecrireA picks the end by itself when appending, but the position must start there too, or it
  // would be wrong after the write.
  if ((d->drapeaux & O_APPEND) != 0) d->position = static_cast<off_t>(d->inode->donnees.size());
  const ssize_t n = ecrireA(fd, tampon, taille, d->position);
  if (n > 0) d->position += n;
  return n;
}

off_t DisqueMemoire::positionner(int fd, off_t position, int depuis) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  off_t base = 0;
  if (depuis == SEEK_CUR) base = d->position;
  if (depuis == SEEK_END) base = static_cast<off_t>(d->inode->donnees.size());
  if (depuis != SEEK_SET && depuis != SEEK_CUR && depuis != SEEK_END) return echec(EINVAL);
  if (base + position < 0) return echec(EINVAL);
  // A position past the end is accepted and does not lengthen the file; a later write there does.
  d->position = base + position;
  return d->position;
}

int DisqueMemoire::synchroniser(int fd) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  Inode& inode = *d->inode;
  // A file's sync covers its bytes and attributes, not its name: after a creation or a rename the
  // directory must be synced as well.
  if (!inode.dossier) {
    inode.durables = inode.donnees;
    inode.attributsDurables = inode.attributs;
    return 0;
  }
  // The directory's names, as they are now, are those a cut leaves.
  const std::string& dossier = d->chemin;
  // The old names go first, so that one removed or renamed away since the last sync does not come
  // back after a cut. Other directories are untouched: a rename between two directories needs a
  // sync of each.
  std::erase_if(nomsDurables_,
                [&](const auto& e) { return e.first != "." && parentDe(e.first) == dossier; });
  for (const auto& [nom, entree] : noms_) {
    if (nom != "." && parentDe(nom) == dossier) nomsDurables_[nom] = entree;
  }
  return 0;
}

int DisqueMemoire::tronquer(int fd, off_t taille) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  if (!ecrivable(d->drapeaux) || d->inode->dossier) return echec(EINVAL);
  if (taille < 0) return echec(EINVAL);
  // A shorter size drops the tail and a longer one adds zeros. The durable bytes keep their old
  // length until the next sync.
  d->inode->donnees.resize(static_cast<std::size_t>(taille), '\0');
  toucher(*d->inode);
  return 0;
}

int DisqueMemoire::changerDroits(int fd, mode_t mode) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  d->inode->mode = mode & 07777;
  ++instant_;
  // Rights are not contents, so the change time moves and the modification time does not.
  d->inode->changement = {.tv_sec = instant_ / 1'000'000'000, .tv_nsec = instant_ % 1'000'000'000};
  return 0;
}

namespace {

void remplir(struct stat* st, bool dossier, mode_t mode, ino_t numero, std::size_t taille,
             timespec modification, timespec changement) {
  *st = {};
  st->st_dev = 1;
  st->st_ino = numero;
  st->st_mode = (dossier ? S_IFDIR : S_IFREG) | mode;
  st->st_nlink = 1;
  st->st_uid = ::getuid();
  st->st_gid = ::getgid();
  st->st_size = static_cast<off_t>(taille);
  st->st_blksize = 4096;
  // Blocks of 512 bytes, rounded up: 513 bytes take (513 + 511) / 512 = 2.
  st->st_blocks = static_cast<blkcnt_t>((taille + 511) / 512);
  st->st_mtim = modification;
  st->st_ctim = changement;
  // Reads do not move any time here, so the access time shown is the modification's.
  st->st_atim = modification;
}

}  // namespace

int DisqueMemoire::etat(int fd, struct stat* st) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  // Reads the inode held by the descriptor, so it still answers after the file was renamed or
  // removed.
  const Inode& i = *d->inode;
  remplir(st, i.dossier, i.mode, i.numero, i.donnees.size(), i.modification, i.changement);
  return 0;
}

int DisqueMemoire::etatChemin(const char* chemin, struct stat* st) {
  const std::string c = normaliser(chemin);
  const auto trouve = noms_.find(c);
  if (trouve == noms_.end()) {
    // Tells a path through a plain file (ENOTDIR) from a name that is just not there.
    const int e = parentValide(c);
    return echec(e != 0 ? e : ENOENT);
  }
  const Inode& i = *trouve->second;
  remplir(st, i.dossier, i.mode, i.numero, i.donnees.size(), i.modification, i.changement);
  return 0;
}

ssize_t DisqueMemoire::lireLien(const char* chemin, char* /*tampon*/, std::size_t /*taille*/) {
  struct stat st {};
  // A missing path keeps the errno set by etatChemin; an existing one gets EINVAL, as readlink(2)
  // gives for what is not a link.
  if (etatChemin(chemin, &st) != 0) return -1;
  return echec(EINVAL);  // nothing here is a link
}

// Only existence decides; the rights asked for are not compared with the file's mode.
int DisqueMemoire::acceder(const char* chemin, int /*mode*/) {
  struct stat st {};
  return etatChemin(chemin, &st);
}

int DisqueMemoire::renommer(const char* ancien, const char* nouveau) {
  const std::string a = normaliser(ancien);
  const std::string n = normaliser(nouveau);
  const auto source = noms_.find(a);
  if (source == noms_.end()) return echec(ENOENT);
  if (const int e = parentValide(n); e != 0) return echec(e);
  if (source->second->dossier) return echec(EXDEV);  // never done by the program
  if (const auto cible = noms_.find(n); cible != noms_.end() && cible->second->dossier) {
    return echec(EISDIR);
  }
  if (a == n) return 0;
  // The inode is held before the erase, which ends `source`. A file already at the new name is
  // replaced, though descriptors open on it keep its bytes. Until the directory is synced, a cut
  // brings back the former names.
  auto inode = source->second;
  noms_.erase(source);
  noms_[n] = inode;
  ++instant_;
  inode->changement = {.tv_sec = instant_ / 1'000'000'000, .tv_nsec = instant_ % 1'000'000'000};
  toucherDossierDe(a);
  toucherDossierDe(n);
  return 0;
}

int DisqueMemoire::lier(const char* ancien, const char* nouveau) {
  const std::string a = normaliser(ancien);
  const std::string n = normaliser(nouveau);
  const auto source = noms_.find(a);
  if (source == noms_.end()) return echec(ENOENT);
  if (source->second->dossier) return echec(EPERM);
  if (const int e = parentValide(n); e != 0) return echec(e);
  if (noms_.contains(n)) return echec(EEXIST);
  // Both names lead to one inode, so a write or a sync through either counts for both. Unlike
  // renommer, an existing target is refused, which lets a caller claim a name without replacing a
  // file.
  noms_[n] = source->second;
  toucherDossierDe(n);
  return 0;
}

int DisqueMemoire::supprimer(const char* chemin) {
  const std::string c = normaliser(chemin);
  const auto trouve = noms_.find(c);
  if (trouve == noms_.end()) {
    const int e = parentValide(c);
    return echec(e != 0 ? e : ENOENT);
  }
  if (trouve->second->dossier) return echec(EISDIR);
  // Only the current name goes: the inode lives on while a descriptor, another name or the durable
  // table holds it, and a cut before the directory's sync brings the file back.
  noms_.erase(trouve);
  toucherDossierDe(c);
  return 0;
}

int DisqueMemoire::creerDossier(const char* chemin, mode_t mode) {
  const std::string c = normaliser(chemin);
  if (noms_.contains(c)) return echec(EEXIST);
  // Parents are not made here, unlike in poserDossier, and the new directory survives a cut only
  // once its parent is synced.
  if (const int e = parentValide(c); e != 0) return echec(e);
  noms_[c] = nouvelInode(true, mode & ~mode_t{022});
  toucherDossierDe(c);
  return 0;
}

bool DisqueMemoire::lister(const char* dossier, std::vector<std::string>& liste) {
  const std::string d = normaliser(dossier);
  const auto trouve = noms_.find(d);
  // echec returns -1, so the comparison is a short way to set errno and return false.
  if (trouve == noms_.end()) return echec(ENOENT) == 0;
  if (!trouve->second->dossier) return echec(ENOTDIR) == 0;
  const std::vector<std::string> trouves = noms(d);
  // The names are added after those the caller's list already holds.
  liste.insert(liste.end(), trouves.begin(), trouves.end());
  return true;
}

int DisqueMemoire::verrouiller(int fd, int operation) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  // LOCK_NB makes no difference here: a conflict fails at once with or without it.
  const int voulu = operation & ~LOCK_NB;
  if (voulu == LOCK_UN) {
    d->verrou = 0;
    return 0;
  }
  if (voulu != LOCK_SH && voulu != LOCK_EX) return echec(EINVAL);
  for (const auto& [autre, tenue] : descriptions_) {
    // Locks meet on the inode, so two names of one file conflict. The descriptor's own lock is
    // skipped, which lets it go from shared to exclusive when nobody else holds one.
    if (autre == fd || tenue.inode != d->inode || tenue.verrou == 0) continue;
    // Nothing else could let it go: waiting would never end.
    if (voulu == LOCK_EX || tenue.verrou == LOCK_EX) return echec(EWOULDBLOCK);
  }
  d->verrou = voulu;
  return 0;
}

int DisqueMemoire::verrouillerOctets(int fd, int commande, struct flock* verrou) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  if (commande != F_OFD_SETLK && commande != F_OFD_SETLKW) return echec(EINVAL);
  if (verrou->l_whence != SEEK_SET || verrou->l_start < 0 || verrou->l_len < 0) {
    return echec(EINVAL);
  }
  const off_t debut = verrou->l_start;
  const off_t longueur = verrou->l_len;
  auto chevauche = [&](const Description::Plage& p) {
    // Ranges are half-open: byte 10 alone ends at 10 + 1 = 11 and does not touch a range starting
    // at 11. A length of 0 has no end, so such a range is not before another.
    const bool avant = longueur != 0 && debut + longueur <= p.debut;
    const bool apres = p.longueur != 0 && p.debut + p.longueur <= debut;
    return !avant && !apres;
  };
  if (verrou->l_type != F_UNLCK) {
    // As with fcntl(2), a write lock needs a descriptor open for writing and a read lock one open
    // for reading.
    if (verrou->l_type == F_WRLCK && !ecrivable(d->drapeaux)) return echec(EBADF);
    if (verrou->l_type == F_RDLCK && !lisible(d->drapeaux)) return echec(EBADF);
    for (const auto& [autre, tenue] : descriptions_) {
      if (autre == fd || tenue.inode != d->inode) continue;
      for (const Description::Plage& p : tenue.plages) {
        // Two read locks may overlap; any other pair conflicts. This also fails for F_OFD_SETLKW,
        // which would otherwise wait, and it happens before this descriptor's own ranges are
        // touched, so a refusal changes nothing.
        if (chevauche(p) && (p.type == F_WRLCK || verrou->l_type == F_WRLCK)) {
          return echec(EAGAIN);
        }
      }
    }
  }
  // Ranges are let go whole: the program takes single bytes.
  std::erase_if(d->plages, chevauche);
  if (verrou->l_type != F_UNLCK) d->plages.push_back({debut, longueur, verrou->l_type});
  return 0;
}

ssize_t DisqueMemoire::lireAttribut(int fd, const char* nom, void* valeur, std::size_t taille) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  const auto trouve = d->inode->attributs.find(nom);
  if (trouve == d->inode->attributs.end()) return echec(ENODATA);
  const std::string& v = trouve->second;
  // A size of 0 asks only for the value's length, so the caller can get a large enough buffer;
  // `valeur` is not touched.
  if (taille == 0) return static_cast<ssize_t>(v.size());
  if (taille < v.size()) return echec(ERANGE);
  std::memcpy(valeur, v.data(), v.size());
  return static_cast<ssize_t>(v.size());
}

int DisqueMemoire::ecrireAttribut(int fd, const char* nom, const void* valeur, std::size_t taille,
                                  int drapeaux) {
  Description* d = description(fd);
  if (d == nullptr) return -1;
  auto& attributs = d->inode->attributs;
  const bool present = attributs.contains(nom);
  // Without either flag the value is created or replaced. It becomes durable with the file's next
  // sync, not by itself.
  if ((drapeaux & XATTR_CREATE) != 0 && present) return echec(EEXIST);
  if ((drapeaux & XATTR_REPLACE) != 0 && !present) return echec(ENODATA);
  attributs[nom].assign(static_cast<const char*>(valeur), taille);
  ++instant_;
  d->inode->changement = {.tv_sec = instant_ / 1'000'000'000, .tv_nsec = instant_ % 1'000'000'000};
  return 0;
}
