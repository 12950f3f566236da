// Stands in for the program when it is not built here: answers --version as it does and links
// Qt, so the package depends on the same kind of libraries.
#include <QtGlobal>
#include <cstdio>
#include "NuvloDeployment.h"
int main() { return qVersion() && std::printf("%s %s\n", nuvlo::deployment::productName, nuvlo::deployment::applicationVersion) > 0 ? 0 : 1; }
