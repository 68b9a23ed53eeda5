#include "app/interface/interface_client.h"

#include "app/console/console.h"

// (to be written)
void global_client(Console&) {}
