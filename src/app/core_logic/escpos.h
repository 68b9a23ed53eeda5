// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ESC/POS, the command language of receipt printers: the receipt's lines
// as the printer's bytes. The printer is reset (ESC @), set to code page
// PC858 (ESC t 19: Western European letters and the euro sign), each
// emphasised line framed by ESC E 1 and ESC E 0, and the paper fed to the
// cutter and cut (GS V 66 0).

#include <string>
#include <string_view>
#include <vector>

inline constexpr unsigned char ESCPOS_TABLE_PC858 = 19;

// The same text with every character PC858 lacks replaced: a letter with
// marks by its base letter, œ and Œ by oe and OE, typographic quotes,
// dashes and spaces by their plain forms, anything else by '?'. Control
// characters become '?' too: a text never carries a printer command.
std::string translitterer_pc858(std::string_view utf8);

// UTF-8 as PC858 bytes; a character the table lacks becomes '?'.
std::string encoder_pc858(std::string_view utf8);

struct LigneImprimee {
  std::string texte;  // UTF-8, already within the paper's width
  bool gras = false;
};

// The whole document: reset, code page, the lines, feed and cut.
std::string document_escpos(const std::vector<LigneImprimee>& lignes);
