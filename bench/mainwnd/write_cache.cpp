// write_cache LANGUAGE TEXT: stores TEXT as the cached data file of LANGUAGE in the user's cache folder, as
// the frog stores a download (for the desktop benchmark's weather scenes).
#include <QApplication>
#include <cstdlib>

#include "platform/user_folders.h"
#include "weather/cached_data_file.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QCoreApplication application(argc, argv);
    platform::SetApplicationNameForTesting(QStringLiteral("plimbo"));  // the frog's folders, not this tool's
    CCachedDataFile file;
    return file.WriteText(argv[2], std::atoi(argv[1])) ? 0 : 1;
}
