// The floor korvane-cli's start-up is measured against: a program that loads
// Qt Core, uses it once and prints a line, as `korvane-cli --version` does.
#include <QString>
#include <cstdio>

int main()
{
    std::printf("%s\n", qPrintable(QStringLiteral("qt-core-only %1").arg(QString::fromLatin1(qVersion()))));
    return 0;
}
