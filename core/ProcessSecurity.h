#pragma once
// Protection of the secrets a process holds (service passwords, panel and file pass codes).

// Turns core dumps off for this process and keeps other processes of the same user from reading
// its memory: a crash or a kill by signal leaves no file with the secrets in it. True when both
// took effect.
bool DisableCoreDumps();
