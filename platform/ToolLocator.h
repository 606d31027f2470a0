#pragma once

#include <QString>

// The program to start for one of the platform's console tools ("reg", "shutdown").
// On Windows the bare name, found by the system's program search. Elsewhere the project's
// stand-in beside the executable; never the host's own tool of that name, so a missing
// stand-in makes the start fail instead of reaching, say, the host's shutdown.
QString platformToolProgram(const QString& name);
