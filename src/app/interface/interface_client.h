#pragma once
// The customer's screens: set-up, menu, cart editing, summary and checkout.

class Console;

void global_client(Console& console);
