// The live source's state folder and the store a live server answers from, on real folders of the test's
// sandbox.
#include "dataserver/live_state.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/xdg_sandbox.h"

namespace dataserver {
namespace {

namespace fs = std::filesystem;

std::string Folder(const std::string& name) {
    const std::string path = plimbo_test::CurrentSandbox().Root().toStdString() + "/" + name;
    fs::create_directories(path);
    return path;
}

DataFiles TenFiles(const std::string& text) {
    DataFiles files;
    for (const DataFileLanguage& language : DataFileLanguages()) {
        files[std::string(language.fileName)] =
            "<Dedaro ortID=@182@ ort=@" + text + "@</Dedaro>\n" + std::string(language.fileName) + "\n";
    }
    return files;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LiveStateFolder, KeepsACompleteSetAndFindsItAgain) {
    const LiveStateFolder folder(Folder("state") + "/deeper");
    std::string error;
    ASSERT_TRUE(folder.Prepare(error)) << error;
    std::string why;
    EXPECT_FALSE(folder.LoadLastGood(why));
    EXPECT_NE(why.find("no live refresh has written to"), std::string::npos) << why;
    EXPECT_FALSE(folder.LastSaved());

    const DataFiles files = TenFiles("Berlin");
    ASSERT_TRUE(folder.Save(files, error)) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(folder.LoadLastGood(why), files) << why;
    ASSERT_TRUE(folder.LastSaved());
    EXPECT_LT(std::chrono::system_clock::now() - *folder.LastSaved(), std::chrono::minutes(10));
    std::vector<std::string> expected = {std::string(kRefreshStampName)};
    for (const auto& [name, contents] : files) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder.Directory()), expected) << "no temporary file is left";

    // The sample is never taken for live files after a restart.
    ASSERT_TRUE(folder.SaveSample(TenFiles("sample"), error)) << error;
    EXPECT_FALSE(folder.LoadLastGood(why));
    EXPECT_EQ(ReadFile(folder.Directory() + "/plimbo_eng.txt"), TenFiles("sample").at("plimbo_eng.txt"));
}

TEST(LiveStateFolder, AnIncompleteSetIsNoLastGoodSet) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& folder);
        const char* why;
    };
    const Case cases[] = {
        {"a file missing", [](const std::string& f) { fs::remove(f + "/plimbo_nl.txt"); }, "plimbo_nl.txt"},
        {"a file cut short",
         [](const std::string& f) {
             std::ofstream(f + "/plimbo_cz.txt", std::ios::trunc) << "<Dedaro ortID=@1";
         },
         "plimbo_cz.txt is cut short"},
        {"an empty file", [](const std::string& f) { std::ofstream(f + "/plimbo_dn.txt", std::ios::trunc); },
         "plimbo_dn.txt is cut short"},
        {"a folder in a file's place",
         [](const std::string& f) {
             fs::remove(f + "/plimbo_it.txt");
             fs::create_directory(f + "/plimbo_it.txt");
         },
         "plimbo_it.txt: no data file"},
        {"no stamp", [](const std::string& f) { fs::remove(f + "/" + std::string(kRefreshStampName)); },
         "no live refresh"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LiveStateFolder folder(Folder("incomplete" + std::to_string(n++)));
        std::string error;
        ASSERT_TRUE(folder.Save(TenFiles("Berlin"), error)) << error;
        c.damage(folder.Directory());
        std::string why;
        EXPECT_FALSE(folder.LoadLastGood(why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(LiveStateFolder, PrepareRemovesOnlyTheTemporaryFilesOfEndedProcesses) {
    const std::string path = Folder("leftovers");
    // A process id that is free: a child that has ended and been reaped.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    int status = 0;
    ASSERT_EQ(waitpid(ended, &status, 0), ended);
    const std::string endedId = std::to_string(ended);
    const std::string removed[] = {".plimbo_deu.txt." + endedId + ".tmp",
                                   ".plimbo-refreshed." + endedId + ".tmp"};
    const std::string kept[] = {
        ".plimbo_eng.txt." + std::to_string(getpid()) + ".tmp",  // this process's own
        ".plimbo_fr.txt." + std::to_string(getppid()) + ".tmp",  // a running process's
        ".notes." + endedId + ".tmp",                            // not a file of ours
        ".plimbo_fr.txt.x.tmp",
        "plimbo_fr.txt",
    };
    for (const std::string& name : removed) std::ofstream(path + "/" + name) << "half";
    for (const std::string& name : kept) std::ofstream(path + "/" + name) << "kept";
    std::string error;
    ASSERT_TRUE(LiveStateFolder(path).Prepare(error)) << error;
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(path + "/" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(path + "/" + name)) << name;

    std::ofstream(path + "/plain-file") << "x";
    EXPECT_FALSE(LiveStateFolder(path + "/plain-file").Prepare(error));
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
}

TEST(LiveStateFolder, AFailedWriteReplacesNothingAndSaysWhy) {
    const std::string path = Folder("failing");
    const DataFiles old = TenFiles("old");
    std::string error;
    ASSERT_TRUE(WriteFilesAtomically(path, old, error)) << error;

    // A temporary file that cannot be made (a folder in its way): no file is replaced.
    const std::string blocker = path + "/.plimbo_it.txt." + std::to_string(getpid()) + ".tmp";
    fs::create_directory(blocker);
    EXPECT_FALSE(WriteFilesAtomically(path, TenFiles("new"), error));
    EXPECT_NE(error.find("cannot write " + blocker), std::string::npos) << error;
    for (const auto& [name, contents] : old) EXPECT_EQ(ReadFile(path + "/" + name), contents) << name;
    fs::remove(blocker);
    for (const std::string& name : Names(path)) EXPECT_FALSE(name.ends_with(".tmp")) << name;

    // A rename that fails names both files and leaves no temporary file.
    fs::remove(path + "/plimbo_ug.txt");
    fs::create_directories(path + "/plimbo_ug.txt/inside");
    EXPECT_FALSE(WriteFilesAtomically(path, TenFiles("new"), error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
    EXPECT_NE(error.find(path + "/plimbo_ug.txt: "), std::string::npos) << error;
    for (const std::string& name : Names(path)) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

TEST(LiveDataStore, ServesTheNewSetOrKeepsTheOldWhenItsFolderCannotTakeIt) {
    const std::string path = Folder("store");
    auto broken = std::make_shared<const LiveStateFolder>(path + "/gone");  // never prepared: no folder
    const DataFiles sample = TenFiles("sample");
    const DataFiles fresh = TenFiles("fresh");

    LiveDataStore server(sample, broken, false);
    EXPECT_EQ(server.Read("plimbo_eng.txt"), sample.at("plimbo_eng.txt"));
    EXPECT_FALSE(server.Read("plimbo_xx.txt"));
    std::string warning;
    EXPECT_TRUE(server.Replace(fresh, warning));
    EXPECT_NE(warning.find("serving them from memory, but the state folder could not keep them"),
              std::string::npos)
        << warning;
    EXPECT_EQ(server.Read("plimbo_eng.txt"), fresh.at("plimbo_eng.txt"));

    LiveDataStore generator(sample, broken, true);
    std::string error;
    EXPECT_FALSE(generator.Replace(fresh, error));
    EXPECT_NE(error.find(path + "/gone keeps its old files"), std::string::npos) << error;

    auto folder = std::make_shared<const LiveStateFolder>(path + "/kept");
    ASSERT_TRUE(folder->Prepare(error)) << error;
    LiveDataStore saved(sample, folder, false);
    EXPECT_TRUE(saved.Replace(fresh, warning));
    EXPECT_TRUE(warning.empty()) << warning;
    std::string why;
    EXPECT_EQ(folder->LoadLastGood(why), fresh) << why;

    LiveDataStore memoryOnly(sample, nullptr, false);
    EXPECT_TRUE(memoryOnly.Replace(fresh, warning));
    EXPECT_EQ(memoryOnly.Read("plimbo_deu.txt"), fresh.at("plimbo_deu.txt"));
}

}  // namespace
}  // namespace dataserver
