// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/signataire_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Carries one request to the signing service over a Unix socket and reads back one line of answer.
// signer and tete build the request, echanger opens a connection, sends it and collects the answer
// up to its newline, and the caller then sorts acceptance from refusal by the first word. Prise
// owns the descriptor, so each early return closes it; it cannot be copied, which would close it
// twice. Failures leave their reason in erreur_.
class Prise {
 public:
  Prise() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Prise() {
    if (fd_ >= 0) ::close(fd_);
  }
  Prise(const Prise&) = delete;
  Prise& operator=(const Prise&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool SignataireDistant::echanger(const std::string& requete, std::string& reponse) {
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too: the zeroed address needs one byte left to end the
  // string.
  if (socket_.empty() || socket_.size() >= sizeof adresse.sun_path) {
    erreur_ = "chemin de socket invalide";
    return false;
  }
  std::memcpy(adresse.sun_path, socket_.data(), socket_.size());
  Prise prise;
  if (prise.fd() < 0) {
    erreur_ = std::strerror(errno);
    return false;
  }
  // 2000 ms gives 2 s and 0 µs; 2500 would give 2 s and 500000 µs. The limits are set before
  // connect because on Linux the send timeout bounds it as well.
  timeval delai{.tv_sec = ATTENTE_SIGNATAIRE_MS / 1000,
                .tv_usec = static_cast<suseconds_t>(ATTENTE_SIGNATAIRE_MS % 1000) * 1000};
  ::setsockopt(prise.fd(), SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
  ::setsockopt(prise.fd(), SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
  if (::connect(prise.fd(), reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
    erreur_ = std::strerror(errno);
    return false;
  }
  std::string_view reste(requete);
  while (!reste.empty()) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE; a SIGPIPE would by default end the process.
    // send may take only part, hence the loop.
    const ssize_t n = ::send(prise.fd(), reste.data(), reste.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A service that refuses the peer answers and closes at once: its
    // answer is still there to read.
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) break;
    if (n <= 0) {
      erreur_ = std::strerror(errno);
      return false;
    }
    reste.remove_prefix(static_cast<std::size_t>(n));
  }
  reponse.clear();
  char tampon[512];
  while (reponse.find('\n') == std::string::npos) {
    const ssize_t n = ::recv(prise.fd(), tampon, sizeof tampon, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      erreur_ = errno == EAGAIN ? "pas de réponse" : std::strerror(errno);
      return false;
    }
    // Zero bytes means the service closed before any newline. The size test comes before the
    // append, so the answer stays within 4096 + 512 bytes.
    if (n == 0 || reponse.size() > 4096) {
      erreur_ = "réponse incomplète";
      return false;
    }
    reponse.append(tampon, static_cast<std::size_t>(n));
  }
  reponse.resize(reponse.find('\n'));
  return true;
}

bool SignataireDistant::signer(std::string_view chaine, std::string_view ligne,
                               std::string& signature) {
  std::string reponse;
  std::string requete = "SIGNER ";
  requete.append(chaine).append(" ").append(ligne).append("\n");
  if (!echanger(requete, reponse)) return false;
  constexpr std::string_view OK = "OK ";
  // The size must match exactly, 3 + 128 = 131 characters, so a truncated signature is never
  // handed to the caller.
  if (reponse.starts_with(OK) && reponse.size() == OK.size() + 128) {
    signature = reponse.substr(OK.size());
    return true;
  }
  constexpr std::string_view REFUS = "REFUS ";
  erreur_ = reponse.starts_with(REFUS) ? reponse.substr(REFUS.size()) : "réponse illisible";
  return false;
}

bool SignataireDistant::tete(std::string_view chaine, TeteChaine& tete) {
  std::string reponse;
  std::string requete = "TETE ";
  requete.append(chaine).append("\n");
  if (!echanger(requete, reponse)) return false;
  constexpr std::string_view TETE = "TETE ";
  // A head that lire_tete cannot read falls through to the "réponse illisible" case, with the
  // caller's `tete` unchanged.
  if (reponse.starts_with(TETE) && lire_tete(std::string_view(reponse).substr(TETE.size()), tete)) {
    return true;
  }
  constexpr std::string_view REFUS = "REFUS ";
  erreur_ = reponse.starts_with(REFUS) ? reponse.substr(REFUS.size()) : "réponse illisible";
  return false;
}
