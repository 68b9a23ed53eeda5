# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads an HTML page with Python's html.parser, strictly: a doctype first,
every element closed in order (but the void ones, which take no end tag),
self-closing tags only inside SVG, no attribute twice, only known entities,
no markup the parser had to guess at. Prints each fault and exits 1; 0 when
there is none."""

import html.entities
import sys
from html.parser import HTMLParser

VIDES = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
         "source", "track", "wbr"}


class Strict(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.pile = []
        self.fautes = []
        self.doctype = False
        self.vu = False

    def faute(self, texte):
        ligne, colonne = self.getpos()
        self.fautes.append(f"{ligne}:{colonne}: {texte}")

    def handle_decl(self, decl):
        if self.vu or decl.lower() != "doctype html":
            self.faute(f"déclaration inattendue <!{decl}>")
        self.doctype = True
        self.vu = True

    def debut(self, tag, attrs):
        if not self.doctype:
            self.faute("élément avant le doctype")
        self.vu = True
        noms = [nom for nom, _ in attrs]
        if len(set(noms)) != len(noms):
            self.faute(f"attribut répété dans <{tag}>")
        for nom, valeur in attrs:
            if valeur is not None and "<" in valeur:
                self.faute(f"« < » dans l'attribut {nom} de <{tag}>")

    def handle_starttag(self, tag, attrs):
        self.debut(tag, attrs)
        if tag not in VIDES:
            self.pile.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.debut(tag, attrs)
        if tag not in VIDES and "svg" not in self.pile:
            self.faute(f"<{tag}/> hors d'un SVG")

    def handle_endtag(self, tag):
        if tag in VIDES:
            self.faute(f"</{tag}> d'un élément vide")
        elif not self.pile or self.pile[-1] != tag:
            self.faute(f"</{tag}> alors que <{self.pile[-1] if self.pile else '(rien)'}> est ouvert")
        else:
            self.pile.pop()

    def handle_entityref(self, name):
        if name not in html.entities.name2codepoint:
            self.faute(f"entité inconnue &{name};")

    def handle_data(self, data):
        if self.pile and self.pile[-1] == "style":
            return
        if "<" in data or ">" in data:
            self.faute(f"« < » ou « > » dans le texte : {data[:40]!r}")

    def handle_pi(self, data):
        self.faute(f"instruction inattendue <?{data}>")

    def unknown_decl(self, data):
        self.faute(f"déclaration inconnue <![{data}]>")


def main():
    with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
        texte = f.read()
    p = Strict()
    p.feed(texte)
    p.close()
    if not p.doctype:
        p.faute("pas de doctype")
    if p.pile:
        p.faute("éléments jamais fermés : " + " ".join(p.pile))
    for faute in p.fautes:
        print(faute)
    return 1 if p.fautes else 0


if __name__ == "__main__":
    sys.exit(main())
