// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Money is decided on the value the customer sees: an amount's cents are the
// integer that its two-decimal text shows, read as hundredths. The summary
// and checkout take every limit and pot decision from here.

// The cents of `valeur`, as a double holding an integer (exact for every
// float): +-inf for an infinity, NaN for a not-a-number value, so that every
// comparison with it is false. A value shown as "-0.00" gives -0.0, equal to 0.
double centimes(float valeur);

// The amount as shown: the float nearest to centimes(montant) / 100.
float au_centime(float montant);

// A total is over its limit when total - limite, in single precision, shows
// at least 0.01: a total within half a cent of its limit is not over it.
// Asked at every line of every summary: the plain cases inline, the few
// differences below the float 0.01 by their text.
bool depasse_de_moins_d_un_centime(float ecart);
inline bool depasse_limite(float total, float limite) {
  const float ecart = total - limite;
  // A difference not above 0 (or NaN) shows no cent, one of at least the
  // float 0.01 shows "0.01" or more; only those between need their text.
  if (!(ecart > 0.0f)) return false;
  if (ecart >= 0.01f) return true;
  return depasse_de_moins_d_un_centime(ecart);
}

// A pot below 0 (-0 included) that shows as 0.00 becomes exactly +0, so
// "-0.00" is never shown nor saved.
float cagnotte_sans_zero_negatif(float cagnotte);
