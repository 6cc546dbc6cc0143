#pragma once

class AppPaths;

// The clean-up of the install folder at start-up.
class WorkingFolders
{
public:
    // Creates the Temp folder when missing and deletes its zero-length files (left by
    // downloads that never received a byte). Other files in Temp are kept, and so are
    // hidden files, pipes, sockets, devices and files it cannot open.
    static void prepareTempFolder(const AppPaths &paths);

    // Deletes every "*.tmp", then every "*.~tmp" file in the install folder itself:
    // interrupted downloads and message-list caches of the last run. Sub-folders are
    // not touched.
    static void removeLeftovers(const AppPaths &paths);
};
