// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/ed25519.h"

// The low-level SHA-512, as the journal's SHA-256 (deprecated, still there).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>

// Field elements mod 2^255 - 19 as 16 limbs of 16 bits (held in 64), points
// in extended coordinates (X, Y, Z, T), the constant-time ladder of the
// public-domain TweetNaCl. The curve's constants are computed, not copied.

namespace ed25519 {
namespace {

using Gf = std::array<std::int64_t, 16>;
using Point = std::array<Gf, 4>;

// Carries each limb's excess over 16 bits into the next. The carry out of limb 15 weighs 2^256,
// which is 38 modulo p, so it returns to limb 0 times 38. Adding 2^16 first is undone by the c -
// 1: a limb of -1 becomes 65535 and takes 1 from its neighbour.
void retenue(Gf& o) {
  for (int i = 0; i < 16; ++i) {
    o[i] += std::int64_t{1} << 16;
    const std::int64_t c = o[i] >> 16;
    o[i < 15 ? static_cast<std::size_t>(i) + 1 : 0] += c - 1 + 37 * (c - 1) * (i == 15 ? 1 : 0);
    o[i] -= c * 65536;
  }
}

// Swaps p and q when b is 1 and leaves them when it is 0, without a branch. b must be one of these
// two, as the mask is then all ones or all zeros.
void choisir(Gf& p, Gf& q, std::int64_t b) {
  const std::int64_t c = ~(b - 1);
  for (int i = 0; i < 16; ++i) {
    const std::int64_t t = c & (p[i] ^ q[i]);
    p[i] ^= t;
    q[i] ^= t;
  }
}

// Gives the one canonical 32-byte form, little-endian. After the carries the value is below 2^256,
// that is 2p + 38, so subtracting p at most twice brings it under p. Each pass keeps the
// difference only if it did not borrow.
void empaqueter(unsigned char* o, const Gf& n) {
  Gf m{};
  Gf t = n;
  retenue(t);
  retenue(t);
  retenue(t);
  for (int j = 0; j < 2; ++j) {
    m[0] = t[0] - 0xffed;
    for (int i = 1; i < 15; ++i) {
      m[i] = t[i] - 0xffff - ((m[i - 1] >> 16) & 1);
      m[i - 1] &= 0xffff;
    }
    m[15] = t[15] - 0x7fff - ((m[14] >> 16) & 1);
    const std::int64_t b = (m[15] >> 16) & 1;
    m[14] &= 0xffff;
    choisir(t, m, 1 - b);
  }
  for (std::size_t i = 0; i < 16; ++i) {
    o[2 * i] = static_cast<unsigned char>(t[i] & 0xff);
    o[2 * i + 1] = static_cast<unsigned char>(t[i] >> 8);
  }
}

// The same element can have many limb patterns, so only the packed forms can be compared.
bool differents(const Gf& a, const Gf& b) {
  unsigned char c[32];
  unsigned char d[32];
  empaqueter(c, a);
  empaqueter(d, b);
  return std::memcmp(c, d, 32) != 0;
}

int parite(const Gf& a) {
  unsigned char d[32];
  empaqueter(d, a);
  return d[0] & 1;
}

void depaqueter(Gf& o, const unsigned char* n) {
  for (std::size_t i = 0; i < 16; ++i) o[i] = n[2 * i] + (std::int64_t{n[2 * i + 1]} << 8);
  // The top bit is not part of the number: in a compressed point it holds the parity of x.
  o[15] &= 0x7fff;
}

// Neither the sum nor the difference carries, so limbs may exceed 16 bits or go negative until a
// product or a packing settles them.
void plus(Gf& o, const Gf& a, const Gf& b) {
  for (int i = 0; i < 16; ++i) o[i] = a[i] + b[i];
}

void moins(Gf& o, const Gf& a, const Gf& b) {
  for (int i = 0; i < 16; ++i) o[i] = a[i] - b[i];
}

void fois(Gf& o, const Gf& a, const Gf& b) {
  std::array<std::int64_t, 31> t{};
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) t[i + j] += a[i] * b[j];
  }
  // Column i + 16 weighs 2^256 times column i, hence the factor 38. The result is built in t, so o
  // may be the same element as a or b.
  for (int i = 0; i < 15; ++i) t[i] += 38 * t[i + 16];
  for (int i = 0; i < 16; ++i) o[i] = t[i];
  retenue(o);
  retenue(o);
}

void carre(Gf& o, const Gf& a) { fois(o, a, a); }

// a^e, e a little-endian 256-bit exponent.
void puissance(Gf& o, const Gf& a, const unsigned char* e) {
  Gf c{};
  c[0] = 1;
  // Square and multiply from the top bit down. The branch follows the exponent's bits, which here
  // are fixed constants of the curve.
  for (int i = 255; i >= 0; --i) {
    carre(c, c);
    if (((e[i / 8] >> (i & 7)) & 1) != 0) fois(c, c, a);
  }
  o = c;
}

// The exponents of an inverse (p - 2), of a square root's step
// ((p - 5) / 8) and of sqrt(-1) ((p - 1) / 4).
struct Exposants {
  unsigned char inverse[32], racine[32], i[32];
  Exposants() {
    // p ends in byte 0xed, so p - 2 ends in 0xeb; the other two are 2^252 - 3 and 2^253 - 5, again
    // 0xff bytes but for their ends.
    std::memset(inverse, 0xff, 32);
    inverse[0] = 0xeb;
    inverse[31] = 0x7f;
    std::memset(racine, 0xff, 32);
    racine[0] = 0xfd;
    racine[31] = 0x0f;
    std::memset(i, 0xff, 32);
    i[0] = 0xfb;
    i[31] = 0x1f;
  }
};

void inverse(Gf& o, const Gf& a) {
  static const Exposants e;
  puissance(o, a, e.inverse);
}

struct Courbe {
  Gf zero{}, un{}, d{}, d2{}, racineMoinsUn{};
  Point base{};

  Courbe() {
    const Exposants e;
    un[0] = 1;
    Gf n{};
    Gf m{};
    // 121665 does not fit 16 bits, so it takes two limbs. The curve's d is -121665/121666.
    n[0] = 121665 & 0xffff;
    n[1] = 121665 >> 16;
    m[0] = 121666 & 0xffff;
    m[1] = 121666 >> 16;
    Gf inv{};
    inverse(inv, m);
    fois(d, n, inv);
    moins(d, zero, d);
    normaliser(d);
    plus(d2, d, d);
    normaliser(d2);
    Gf deux{};
    deux[0] = 2;
    // 2 is not a square modulo p, so 2^((p-1)/4) squares to -1.
    puissance(racineMoinsUn, deux, e.i);
    normaliser(racineMoinsUn);
    // The base point: y = 4/5 and x even.
    Gf quatre{};
    Gf cinq{};
    quatre[0] = 4;
    cinq[0] = 5;
    inverse(inv, cinq);
    Gf y{};
    fois(y, quatre, inv);
    normaliser(y);
    unsigned char octets[32];
    empaqueter(octets, y);
    Point moinsBase{};
    // Needs un, d and racineMoinsUn, all set above. The sign bit of the packed y is 0, so this
    // gives the opposite of the even x, and the subtraction below turns it back.
    decompresser_oppose(moinsBase, octets);
    moins(base[0], zero, moinsBase[0]);
    base[1] = moinsBase[1];
    base[2] = un;
    fois(base[3], base[0], base[1]);
  }

  static void normaliser(Gf& a) {
    unsigned char o[32];
    empaqueter(o, a);
    depaqueter(a, o);
  }

  // The opposite of the point whose compressed form is `p`.
  bool decompresser_oppose(Point& r, const unsigned char* p) const {
    static const Exposants e;
    Gf t{};
    Gf chk{};
    Gf num{};
    Gf den{};
    Gf den2{};
    Gf den4{};
    Gf den6{};
    r[2] = un;
    depaqueter(r[1], p);
    // The curve equation gives x^2 = num/den with num = y^2 - 1 and den = d*y^2 + 1. The steps
    // below compute num*den^3*(num*den^7)^((p-5)/8), a root candidate that needs no separate
    // inversion.
    carre(num, r[1]);
    fois(den, num, d);
    moins(num, num, r[2]);
    plus(den, r[2], den);
    carre(den2, den);
    carre(den4, den2);
    fois(den6, den4, den2);
    fois(t, den6, num);
    fois(t, t, den);
    puissance(t, t, e.racine);
    fois(t, t, num);
    fois(t, t, den);
    fois(t, t, den);
    fois(r[0], t, den);
    carre(chk, r[0]);
    fois(chk, chk, den);
    // The candidate may satisfy x^2*den = -num instead; multiplying by the root of -1 corrects
    // that. If the second check also fails, no point has this y.
    if (differents(chk, num)) fois(r[0], r[0], racineMoinsUn);
    carre(chk, r[0]);
    fois(chk, chk, den);
    if (differents(chk, num)) return false;
    // Equal parity means x is the encoded point's own, so it is negated to give the opposite.
    if (parite(r[0]) == (p[31] >> 7)) moins(r[0], zero, r[0]);
    fois(r[3], r[0], r[1]);
    return true;
  }

  // The same formulas serve for p equal to q, so multiplier also doubles with them. Every
  // coordinate is read before p is written, which lets both arguments be one object.
  void ajouter(Point& p, const Point& q) const {
    Gf a{};
    Gf b{};
    Gf c{};
    Gf dd{};
    Gf t{};
    Gf e{};
    Gf f{};
    Gf g{};
    Gf h{};
    moins(a, p[1], p[0]);
    moins(t, q[1], q[0]);
    fois(a, a, t);
    plus(b, p[0], p[1]);
    plus(t, q[0], q[1]);
    fois(b, b, t);
    fois(c, p[3], q[3]);
    fois(c, c, d2);
    fois(dd, p[2], q[2]);
    plus(dd, dd, dd);
    moins(e, b, a);
    moins(f, dd, c);
    plus(g, dd, c);
    plus(h, b, a);
    fois(p[0], e, f);
    fois(p[1], h, g);
    fois(p[2], g, f);
    fois(p[3], e, h);
  }

  static void compresser(unsigned char* r, const Point& p) {
    Gf tx{};
    Gf ty{};
    Gf zi{};
    inverse(zi, p[2]);
    fois(tx, p[0], zi);
    fois(ty, p[1], zi);
    empaqueter(r, ty);
    // y is below 2^255, which leaves the top bit free for the parity of x.
    r[31] ^= static_cast<unsigned char>(parite(tx) << 7);
  }

  // p = s.q, the same steps whatever s.
  void multiplier(Point& p, Point q, const unsigned char* s) const {
    // p starts at the neutral point, and q - p stays equal to the original point. For s = 5, bits
    // 101, p goes through 1, 2 and 5 times the point while q goes through 2, 3 and 6. q must be
    // added to before p is doubled.
    p = {zero, un, un, zero};
    for (int i = 255; i >= 0; --i) {
      const std::int64_t bit = (s[i / 8] >> (i & 7)) & 1;
      for (int k = 0; k < 4; ++k) choisir(p[k], q[k], bit);
      ajouter(q, p);
      ajouter(p, p);
      for (int k = 0; k < 4; ++k) choisir(p[k], q[k], bit);
    }
  }
};

const Courbe& courbe() {
  static const Courbe c;
  return c;
}

// The group's order L = 2^252 + 27742317777372353535851937790883648493.
constexpr std::int64_t L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

void modulo_l(unsigned char* r, std::array<std::int64_t, 64>& x) {
  for (int i = 63; i >= 32; --i) {
    std::int64_t retenu = 0;
    int j = i - 32;
    for (; j < i - 12; ++j) {
      // 16L is 2^256 plus a small remainder, so taking x[i] times it, shifted, clears byte i and
      // changes only lower ones. The rounded carry keeps those bytes small and signed.
      x[j] += retenu - 16 * x[i] * L[j - (i - 32)];
      retenu = (x[j] + 128) >> 8;
      x[j] -= retenu * 256;
    }
    x[j] += retenu;
    x[i] = 0;
  }
  std::int64_t retenu = 0;
  for (int j = 0; j < 32; ++j) {
    // L's top byte is 0x10, so x[31] >> 4 estimates how many times L still fits.
    x[j] += retenu - (x[31] >> 4) * L[j];
    retenu = x[j] >> 8;
    x[j] &= 255;
  }
  // If the estimate was one too many, the final carry is -1 and this adds L back.
  for (int j = 0; j < 32; ++j) x[j] -= retenu * L[j];
  for (int i = 0; i < 32; ++i) {
    x[i + 1] += x[i] >> 8;
    r[i] = static_cast<unsigned char>(x[i] & 255);
  }
}

void reduire(unsigned char* r) {
  std::array<std::int64_t, 64> x{};
  // The 64 bytes are copied out first, since the result goes into the first 32 of the same array;
  // the rest stay zero.
  for (int i = 0; i < 64; ++i) x[i] = r[i];
  std::memset(r, 0, 64);
  modulo_l(r, x);
}

bool sha512(unsigned char* condense, std::string_view a, std::string_view b, std::string_view c) {
  SHA512_CTX ctx;
  return SHA512_Init(&ctx) == 1 && SHA512_Update(&ctx, a.data(), a.size()) == 1 &&
         SHA512_Update(&ctx, b.data(), b.size()) == 1 &&
         SHA512_Update(&ctx, c.data(), c.size()) == 1 && SHA512_Final(condense, &ctx) == 1;
}

std::string_view vue(const unsigned char* p, std::size_t n) {
  return {reinterpret_cast<const char*>(p), n};
}

// The secret scalar (clamped) and the prefix of a seed.
bool developper(const Graine& graine, unsigned char* h) {
  if (!sha512(h, vue(graine.data(), graine.size()), {}, {})) return false;
  // Clearing the low three bits makes the scalar a multiple of 8, the curve's cofactor; the next
  // lines clear bit 255 and set bit 254.
  h[0] &= 248;
  h[31] &= 127;
  h[31] |= 64;
  return true;
}

}  // namespace

bool publique(const Graine& graine, Publique& cle) {
  unsigned char h[64];
  if (!developper(graine, h)) return false;
  const Courbe& c = courbe();
  Point p{};
  c.multiplier(p, c.base, h);
  Courbe::compresser(cle.data(), p);
  return true;
}

bool signer(const Graine& graine, std::string_view message, Signature& signature) {
  unsigned char h[64];
  Publique cle{};
  if (!developper(graine, h) || !publique(graine, cle)) return false;
  const Courbe& c = courbe();
  unsigned char r[64];
  // The nonce comes from the seed's prefix and the message, so signing the same message again
  // gives the same signature.
  if (!sha512(r, vue(h + 32, 32), message, {})) return false;
  reduire(r);
  Point p{};
  c.multiplier(p, c.base, r);
  Courbe::compresser(signature.data(), p);
  unsigned char k[64];
  // Hashes the encoded nonce point, which must already be in the signature, then the public key
  // and the message.
  if (!sha512(k, vue(signature.data(), 32), vue(cle.data(), 32), message)) return false;
  reduire(k);
  std::array<std::int64_t, 64> x{};
  for (int i = 0; i < 32; ++i) x[i] = r[i];
  for (std::size_t i = 0; i < 32; ++i) {
    // Adds k times the secret scalar to r, byte by byte. A column sums at most 32 products of two
    // bytes, far within 64 bits.
    for (std::size_t j = 0; j < 32; ++j) x[i + j] += static_cast<std::int64_t>(k[i]) * h[j];
  }
  modulo_l(signature.data() + 32, x);
  return true;
}

bool verifier(const Publique& cle, std::string_view message, const Signature& signature) {
  // S below L: one signature per message and key.
  for (int i = 31; i >= 0; --i) {
    const unsigned char octet = signature[32 + static_cast<std::size_t>(i)];
    // Compared from the most significant byte: the first smaller byte settles it, and a value
    // equal to L reaches i == 0 and is refused.
    if (octet < L[i]) break;
    if (octet > L[i] || i == 0) return false;
  }
  const Courbe& c = courbe();
  Point q{};
  if (!c.decompresser_oppose(q, cle.data())) return false;
  unsigned char k[64];
  if (!sha512(k, vue(signature.data(), 32), vue(cle.data(), 32), message)) return false;
  reduire(k);
  Point p{};
  // q is the opposite of the public key's point, so adding S times the base point gives S.B - k.A,
  // which must encode to the signature's first half.
  c.multiplier(p, q, k);
  Point sb{};
  c.multiplier(sb, c.base, signature.data() + 32);
  c.ajouter(p, sb);
  unsigned char t[32];
  Courbe::compresser(t, p);
  return std::memcmp(t, signature.data(), 32) == 0;
}

}  // namespace ed25519
