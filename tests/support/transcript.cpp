#include "support/transcript.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"

namespace essai {

void Journal::ajouter(Flux flux, std::string_view texte) {
  if (texte.empty()) return;
  (flux == Flux::Sortie ? sortie : erreur).append(texte);
  if (!ordre.empty() && ordre.back().flux == flux) {
    ordre.back().texte.append(texte);
  } else {
    ordre.push_back({flux, std::string(texte)});
  }
}

std::size_t EntreeMemoire::lire(char* tampon, std::size_t taille) {
  ++lectures;
  std::size_t n = std::min({taille, morceau_, texte_.size() - position_});
  texte_.copy(tampon, n, position_);
  position_ += n;
  return n;
}

Attendu Attendu::operator+(const Attendu& suite) const {
  Attendu r = *this;
  r += suite;
  return r;
}

Attendu& Attendu::operator+=(const Attendu& suite) {
  for (const Segment& s : suite.segments) {
    if (s.texte.empty()) continue;
    if (!segments.empty() && segments.back().flux == s.flux) {
      segments.back().texte += s.texte;
    } else {
      segments.push_back(s);
    }
  }
  return *this;
}

Attendu o(std::string_view texte) { return Attendu{{{Flux::Sortie, std::string(texte)}}}; }
Attendu e(std::string_view texte) { return Attendu{{{Flux::Erreur, std::string(texte)}}}; }

namespace {

std::string visible(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '\n': r += "\\n\n"; break;
      case '\t': r += "\\t"; break;
      case '\033': r += "\\033"; break;
      default: r += c;
    }
  }
  return r;
}

std::string decrire(const std::vector<Segment>& segments) {
  std::string r;
  for (const Segment& s : segments) {
    r += s.flux == Flux::Sortie ? "--- sortie ---\n" : "--- erreur ---\n";
    r += visible(s.texte);
    r += "\n";
  }
  return r;
}

}  // namespace

void verifier(const Journal& obtenu, const Attendu& attendu) {
  std::string sortie, erreur;
  for (const Segment& s : attendu.segments) (s.flux == Flux::Sortie ? sortie : erreur) += s.texte;
  EXPECT_EQ(visible(obtenu.sortie), visible(sortie)) << "standard output differs";
  EXPECT_EQ(visible(obtenu.erreur), visible(erreur)) << "standard error differs";
  if (obtenu.sortie == sortie && obtenu.erreur == erreur) {
    EXPECT_EQ(decrire(obtenu.ordre), decrire(attendu.segments)) << "order of the streams differs";
  }
}

Journal lancer(std::string saisie) {
  ConsoleMemoire cm(std::move(saisie));
  EXPECT_EQ(demarrer(cm.console), 0);
  return cm.resultat();
}

DossierDonnees::DossierDonnees() {
  std::string modele = (std::filesystem::temp_directory_path() / "drive-essai-XXXXXX").string();
  if (::mkdtemp(modele.data()) == nullptr) std::abort();
  racine_ = modele;
  std::filesystem::create_directory(racine_ / "donnee");
  precedent_ = std::filesystem::current_path();
  std::filesystem::current_path(racine_);
}

DossierDonnees::~DossierDonnees() {
  std::filesystem::current_path(precedent_);
  std::error_code ec;
  std::filesystem::permissions(racine_ / "donnee", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(racine_, ec);
}

void DossierDonnees::ecrire(const std::string& chemin, std::string_view contenu) const {
  std::ofstream f(racine_ / chemin, std::ios::binary | std::ios::trunc);
  f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
}

std::string DossierDonnees::lire(const std::string& chemin) const {
  std::ifstream f(racine_ / chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool DossierDonnees::existe(const std::string& chemin) const {
  return std::filesystem::exists(std::filesystem::symlink_status(racine_ / chemin));
}

LimiteTailleFichiers::LimiteTailleFichiers(unsigned long octets) {
  rlimit limite{};
  ::getrlimit(RLIMIT_FSIZE, &limite);
  avant_ = limite.rlim_cur;
  gestionnaire_ = ::signal(SIGXFSZ, SIG_IGN);
  limite.rlim_cur = octets;
  ::setrlimit(RLIMIT_FSIZE, &limite);
}

LimiteTailleFichiers::~LimiteTailleFichiers() {
  rlimit limite{};
  ::getrlimit(RLIMIT_FSIZE, &limite);
  limite.rlim_cur = avant_;
  ::setrlimit(RLIMIT_FSIZE, &limite);
  ::signal(SIGXFSZ, gestionnaire_);
}

ExecutionBinaire executerBinaire(const std::filesystem::path& dossier, const std::string& saisie) {
  ExecutionBinaire r;
  ::signal(SIGPIPE, SIG_IGN);  // the program may stop before reading all we type
  int entree[2], sortie[2];
  if (::pipe(entree) != 0 || ::pipe(sortie) != 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(entree[0], 0);
    ::dup2(sortie[1], 1);
    ::dup2(sortie[1], 2);
    ::close(entree[0]);
    ::close(entree[1]);
    ::close(sortie[0]);
    ::close(sortie[1]);
    if (::chdir(dossier.c_str()) != 0) ::_exit(127);
    ::execl(DRIVE_BINAIRE, DRIVE_BINAIRE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(entree[0]);
  ::close(sortie[1]);
  // Typing goes on beside the reading, so neither pipe can fill up and stall.
  std::thread frappe([&] {
    std::size_t fait = 0;
    while (fait < saisie.size()) {
      ssize_t n = ::write(entree[1], saisie.data() + fait, saisie.size() - fait);
      if (n <= 0) break;
      fait += static_cast<std::size_t>(n);
    }
    ::close(entree[1]);
  });
  char tampon[4096];
  ssize_t n;
  while ((n = ::read(sortie[0], tampon, sizeof tampon)) > 0) r.combine.append(tampon, static_cast<std::size_t>(n));
  ::close(sortie[0]);
  frappe.join();
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  return r;
}

}  // namespace essai
