// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// drive --corriger=N: a paid sale corrected by a counter-entry, never by an
// edit. The manager's password first, as at login; then, under the
// customer's hold, the whole sale or chosen lines and quantities, never
// more than the sale sold less what earlier corrections took back. The
// journal gets a CORRECTION record naming the sale, its lines and amounts
// negative, and the customer's pot as stored gets back its share of the pot
// spent and loses its share of the pot credited (core_logic/correction.h).
//
// The record and the pot are saved as a checkout saves them (the storage's
// encaisser): the record first, or both in one transaction in the database.
// Where the record is written and the pot's save then fails, the program
// says so with the record's number and the pot the customer must have; the
// record stays, and a correction is never applied twice by itself.

class Console;
class Stockage;

// The exit status: 0 once recorded (its record's number printed), else 1
// after saying why (a wrong password, no such sale, a customer in session,
// a pot that would go below zero, nothing chosen, a failed save).
int corriger_vente(Console& console, Stockage& stockage, int numero);
