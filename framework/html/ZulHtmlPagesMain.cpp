// The page program: lays out one HTML page document into a PDF file for the program that
// started it, apart from it (see ZulHtmlPagesApart.h).
#include "framework/html/ZulHtmlPagesApart.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    const QGuiApplication application(argc, argv);
    return ZulHtmlPagesProgram();
}
