/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The floor of a short visit with checkout: the system calls a durable
 * checkout cannot do without, and nothing else. It starts, reads the three
 * data files of donnee/, writes the register's temporary and starts its
 * writeback, appends one journal record and syncs it, syncs the temporary
 * and renames it over the register. The whole-session comparison runs it
 * as the baseline of the short visit: drive's ratio to it is the cost of
 * everything else drive does. Standard input is ignored. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char tampon[1 << 16];

/* The whole file into `tampon` (what fits); its length, or -1. */
static ssize_t lire(const char *chemin) {
  int fd = open(chemin, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t total = 0, n;
  while ((n = read(fd, tampon + total, sizeof tampon - (size_t)total)) > 0) total += n;
  close(fd);
  return total;
}

int main(void) {
  if (lire("donnee/articles.txt") < 0 || lire("donnee/mdp.txt") < 0) return 1;
  ssize_t registre = lire("donnee/client.txt");
  if (registre < 0) return 1;
  char temporaire[] = "donnee/client.txt.ecriture-drive-XXXXXX";
  int fd = mkostemp(temporaire, O_CLOEXEC);
  if (fd < 0 || write(fd, tampon, (size_t)registre) != registre) return 1;
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  /* A record of a sale's size. */
  char record[400];
  memset(record, 'x', sizeof record - 1);
  record[sizeof record - 1] = '\n';
  int journal = open("donnee/journal.txt", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (journal < 0 || write(journal, record, sizeof record) != (ssize_t)sizeof record) return 1;
  if (fsync(journal) != 0) return 1;
  close(journal);
  if (fsync(fd) != 0 || close(fd) != 0) return 1;
  if (rename(temporaire, "donnee/client.txt") != 0) return 1;
  return 0;
}
