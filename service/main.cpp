// Program entry: starts the service. Until the application object exists it only
// reports its name and version.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zulPrinter"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUL_VERSION));
    QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                        << QCoreApplication::applicationVersion() << Qt::endl;
    return 0;
}
