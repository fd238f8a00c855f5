// The program's entry. Until the application shell lands, it starts the
// services that exist and reports what it found.
#include "foundation/version.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(Version::Organization);
    QCoreApplication::setOrganizationDomain(Version::DomainName);
    QCoreApplication::setApplicationName(Version::ShortProgramName);
    QApplication app(argc, argv);
    std::printf("%s %s\n", Version::ProgramName, Version::VersionString);
    return 0;
}
