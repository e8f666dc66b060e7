/*
 * Entry point of the publish tool: runs it on the command-line arguments and returns its exit
 * code.
 */
#include "catalogue/PublishTool.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    return quorw::catalogue::runPublishTool(QCoreApplication::arguments(), std::cout, std::cerr);
}
