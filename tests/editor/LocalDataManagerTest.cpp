// The local-data manager on a temporary application-data folder: hostile and broken packages leave the
// data untouched, a good one swaps in with the replaced data copied into the backup, failures in the swap
// are undone (or said where they could not be), exports are complete, deletion and the write check touch
// only what they should. The full-disk rows of import and export run through the settings overlay
// (SettingsOverlayTest).

#include "editor/LocalDataManager.h"
#include "framework/OutsideXml.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct ZipEntrySpec
    {
        juce::String name;
        juce::MemoryBlock data;
        juce::uint32 unixMode = 0100644;
        bool deflate = false;
    };

    juce::uint32 crc32 (const void* data, size_t size)
    {
        juce::uint32 c = 0xffffffffu;
        auto* p = static_cast<const juce::uint8*> (data);
        for (size_t i = 0; i < size; ++i)
        {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return ~c;
    }

    /** A zip archive written by hand, so that names, links and sizes can be whatever a hostile file holds. */
    juce::MemoryBlock makeZip (const std::vector<ZipEntrySpec>& entries)
    {
        juce::MemoryOutputStream out, central;
        for (auto& e : entries)
        {
            juce::MemoryBlock stored = e.data;
            if (e.deflate)
            {
                juce::MemoryOutputStream packed;
                {
                    juce::GZIPCompressorOutputStream z (packed, 9, -15);
                    z.write (e.data.getData(), e.data.getSize());
                }
                stored = packed.getMemoryBlock();
            }
            const auto name = e.name.toUTF8();
            const auto nameLength = (int) strlen (name);
            const auto crc = crc32 (e.data.getData(), e.data.getSize());
            const auto offset = (int) out.getPosition();
            auto header = [&] (juce::MemoryOutputStream& s, bool isCentral)
            {
                s.writeInt (isCentral ? 0x02014b50 : 0x04034b50);
                if (isCentral)
                    s.writeShort ((short) ((3 << 8) | 20));
                s.writeShort (20);
                s.writeShort (0);
                s.writeShort ((short) (e.deflate ? 8 : 0));
                s.writeShort (0);
                s.writeShort (0x21);
                s.writeInt ((int) crc);
                s.writeInt ((int) stored.getSize());
                s.writeInt ((int) e.data.getSize());
                s.writeShort ((short) nameLength);
                s.writeShort (0);
                if (isCentral)
                {
                    s.writeShort (0);
                    s.writeShort (0);
                    s.writeShort (0);
                    s.writeInt ((int) (e.unixMode << 16));
                    s.writeInt (offset);
                }
                s.write (name, (size_t) nameLength);
            };
            header (out, false);
            out.write (stored.getData(), stored.getSize());
            header (central, true);
        }
        const auto centralOffset = (int) out.getPosition();
        out.write (central.getData(), central.getDataSize());
        out.writeInt (0x06054b50);
        out.writeShort (0);
        out.writeShort (0);
        out.writeShort ((short) entries.size());
        out.writeShort ((short) entries.size());
        out.writeInt ((int) central.getDataSize());
        out.writeInt (centralOffset);
        out.writeShort (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock text (const char* t) { return juce::MemoryBlock (t, strlen (t)); }

    /** Every file under a folder: relative path -> content. */
    std::map<juce::String, juce::String> snapshot (const juce::File& folder)
    {
        std::map<juce::String, juce::String> files;
        for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            files[f.getRelativePathFrom (folder)] = f.loadFileAsString();
        return files;
    }

    /** Every path below a folder as the file system lists it, relative to the folder: JUCE's listing passes
        over names made only of dots. */
    std::set<std::string> pathsBelow (const juce::File& folder)
    {
        namespace fs = std::filesystem;
        std::set<std::string> paths;
        std::error_code error;
        const fs::path top (folder.getFullPathName().toStdString());
        for (fs::recursive_directory_iterator i (top, error), end; ! error && i != end; i.increment (error))
            paths.insert (i->path().lexically_relative (top).string());
        return paths;
    }

    // Small limits keep the hostile cases quick; the real ones only scale them.
    constexpr int maxEntries = 20;
    constexpr juce::int64 maxBytes = 64 * 1024;

    struct LocalDataTest : ::testing::Test
    {
        juce::TemporaryFile root;
        std::unique_ptr<LocalDataManager> manager;
        juce::File data, package;

        void SetUp() override
        {
            root.getFile().createDirectory();
            manager = std::make_unique<LocalDataManager> (root.getFile());
            manager->setLimits (maxEntries, maxBytes);
            data = manager->getDataFolder();
            data.createDirectory();
            data.getChildFile ("global.conf").replaceWithText ("<QuorvaneLabs old=\"1\"/>");
            data.getChildFile ("presets/user.xml").create();
            data.getChildFile ("presets/user.xml").replaceWithText ("old preset");
            package = root.getFile().getChildFile ("package.zip");
        }
        void TearDown() override
        {
            chmod (data.getFullPathName().toRawUTF8(), 0755);
            std::error_code error;
            std::filesystem::remove_all (root.getFile().getFullPathName().toStdString(), error);
        }
        void writePackage (const std::vector<ZipEntrySpec>& entries)
        {
            auto zip = makeZip (entries);
            ASSERT_TRUE (package.replaceWithData (zip.getData(), zip.getSize()));
        }
    };
}

TEST_F (LocalDataTest, HostileOrBrokenPackagesChangeNothing)
{
    const auto conf = ZipEntrySpec { "global.conf", text ("<QuorvaneLabs new=\"1\"/>") };
    std::vector<ZipEntrySpec> tooMany { conf };
    for (int i = 0; i < maxEntries; ++i)
        tooMany.push_back ({ "f" + juce::String (i), text ("x") });
    juce::MemoryBlock huge;
    huge.setSize ((size_t) maxBytes + 1024, true);
    const auto good = makeZip ({ conf, { "presets/new.xml", text ("new") } });
    // 0xcd starts a two-byte sequence and takes the slash after it as its second byte; the name is written with
    // stand-ins and patched, as no String holds broken UTF-8.
    auto brokenUtf8 = makeZip ({ conf, { "presets\x01/x\x02", text ("x") } });
    for (size_t i = 0; i < brokenUtf8.getSize(); ++i)
        if (brokenUtf8[i] == 1 || brokenUtf8[i] == 2)
            brokenUtf8[i] = (char) (brokenUtf8[i] == 1 ? 0xcd : 0xd6);

    // Found by fuzzing: the only entry is named all in dots, which JUCE's folder listing passes over (it takes
    // it for "." or ".."), so the import's cleanup never saw it and left its temporary folder behind.
    const auto allInDots = makeZip ({ { "......................", juce::MemoryBlock (40, true) } });
    ASSERT_EQ (allInDots.getSize(), 182u);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        LocalDataManager::ImportResult expected;
    } cases[] = {
        { "a name all in dots", allInDots, LocalDataManager::ImportResult::unpackFailed },
        { "a folder all in dots", makeZip ({ conf, { "presets/.../x.xml", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "a folder entry all in dots", makeZip ({ conf, { ".../", {} } }), LocalDataManager::ImportResult::unpackFailed },
        { "a dot", makeZip ({ conf, { ".", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "a dot part", makeZip ({ conf, { "./presets/x.xml", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "an empty part", makeZip ({ conf, { "presets//x.xml", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "link", makeZip ({ conf, { "presets/link", text ("/etc"), 0120777 } }), LocalDataManager::ImportResult::unpackFailed },
        { "parent", makeZip ({ conf, { "../escaped.txt", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "nested parent", makeZip ({ conf, { "presets/../../escaped.txt", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "absolute", makeZip ({ conf, { "/tmp/absolute.txt", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "backslash absolute", makeZip ({ conf, { "\\evil.txt", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "drive", makeZip ({ conf, { "C:evil.txt", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        // A leading ~ names a home folder: an unknown user's stays a relative path with no folder at all.
        { "unknown user's home", makeZip ({ conf, { "~nosuchuser1234/x.txt", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "own home", makeZip ({ conf, { "~/escaped.txt", text ("x") } }), LocalDataManager::ImportResult::unpackFailed },
        { "broken UTF-8", brokenUtf8, LocalDataManager::ImportResult::unpackFailed },
        { "too many", makeZip (tooMany), LocalDataManager::ImportResult::unpackFailed },
        { "too large", makeZip ({ conf, { "big.bin", huge, 0100644, true } }), LocalDataManager::ImportResult::unpackFailed },
        { "no global.conf", makeZip ({ { "presets/new.xml", text ("new") } }), LocalDataManager::ImportResult::invalidPackage },
        { "global.conf not at the root", makeZip ({ { "sub/global.conf", text ("x") } }), LocalDataManager::ImportResult::invalidPackage },
        { "not a zip", text ("just some text, no archive"), LocalDataManager::ImportResult::invalidPackage },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2), LocalDataManager::ImportResult::invalidPackage },
    };

    const auto before = snapshot (data);
    const auto pathsBefore = pathsBelow (data);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (package.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (manager->importFrom (package), c.expected);
        EXPECT_EQ (snapshot (data), before);
        EXPECT_EQ (pathsBelow (data), pathsBefore) << "names JUCE passes over too";
        EXPECT_FALSE (manager->getTemporaryFolder().exists());
        EXPECT_FALSE (manager->getBackupFolder().exists());
        EXPECT_FALSE (root.getFile().getChildFile ("escaped.txt").exists());
    }
    EXPECT_FALSE (juce::File ("/tmp/absolute.txt").exists());
}

TEST_F (LocalDataTest, TheSettingsFilesOfAPackageAreHeldTogetherToWhatOneMayHold)
{
    // An import reads every settings file at the package's root: split over many files, what one file may
    // hold would add up to minutes of JUCE's parser.
    manager->setLimits (LocalDataManager::defaultMaxEntries, LocalDataManager::defaultMaxBytes);
    const auto& limits = OutsideXml::settingsFile;
    using testsupport::XmlWork;
    const auto settings = [] (const juce::String& content) {
        const auto t = "<QuorvaneLabs>" + content + "</QuorvaneLabs>";
        return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8());
    };
    // Two settings files that together hold `count` of what is counted (each root is an element too).
    const auto split = [&settings] (XmlWork what, size_t count) {
        return std::vector<ZipEntrySpec> { { "global.conf", settings (testsupport::xmlAdding (what, count / 2)) },
                                           { "VEK Sulcato ZAN.conf", settings (testsupport::xmlAdding (what, count - count / 2)) } };
    };
    const auto bytes = [&settings] (size_t count) {
        // Each document is the text of a comment and the 36 bytes of markup around it.
        return std::vector<ZipEntrySpec> {
            { "global.conf", settings ("<!--" + juce::String::repeatedString ("x", (int) (count / 2 - 36)) + "-->") },
            { "VEK Sulcato ZAN.conf", settings ("<!--" + juce::String::repeatedString ("x", (int) (count - count / 2 - 36)) + "-->") }
        };
    };
    // A file in Windows-1252 of `count` bytes, each "\x80" in it three bytes of UTF-8 once decoded.
    const auto windows1252 = [] (size_t count) {
        const std::string head = "<QuorvaneLabs name=\"", tail = "\"/>";
        const auto t = head + std::string (count - head.size() - tail.size(), '\x80') + tail;
        return std::vector<ZipEntrySpec> { { "global.conf", juce::MemoryBlock (t.data(), t.size()) } };
    };
    const auto together = [] (const juce::String& why) { return "settings files (their XML together " + why + ")"; };
    struct Case
    {
        const char* name;
        std::vector<ZipEntrySpec> files;
        juce::String problem; ///< empty: imported
    };
    const Case cases[] {
        { "bytes together past the limit", bytes (limits.bytes + 1), together ("is larger than 16 MB") },
        { "elements together past the limit", split (XmlWork::elements, (size_t) limits.elements - 1),
          together ("holds more than 4096 elements") },
        { "attributes together past the limit", split (XmlWork::attributes, (size_t) limits.attributes + 1),
          together ("holds more than 65536 attributes") },
        { "references together past the limit", split (XmlWork::references, (size_t) limits.references + 1),
          together ("holds more than 65536 entity and character references") },
        { "value copies together past the limit", split (XmlWork::valueCopies, limits.valueCopies + 1),
          together ("holds references in attribute values that make the parser copy more than 64 MB") },
        { "one file past the limit", { { "global.conf", settings (testsupport::xmlAdding (XmlWork::elements, (size_t) limits.elements)) } },
          "global.conf (it holds more than 4096 elements)" },
        { "bytes together at the limit", bytes (limits.bytes), {} },
        { "a file at the limit whose text takes more bytes decoded", windows1252 (limits.bytes), {} },
        { "elements together at the limit", split (XmlWork::elements, (size_t) limits.elements - 2), {} },
        { "attributes together at the limit", split (XmlWork::attributes, (size_t) limits.attributes), {} },
        { "references together at the limit", split (XmlWork::references, (size_t) limits.references), {} },
        { "value copies together at the limit", split (XmlWork::valueCopies, limits.valueCopies), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = snapshot (data);
        writePackage (c.files);
        const auto result = manager->importFrom (package);
        EXPECT_EQ (result, c.problem.isEmpty() ? LocalDataManager::ImportResult::done : LocalDataManager::ImportResult::unreadableFile);
        EXPECT_EQ (manager->getProblem(), c.problem);
        if (c.problem.isNotEmpty())
        {
            EXPECT_EQ (snapshot (data), before);
        }
        EXPECT_FALSE (manager->getTemporaryFolder().exists());
    }
}

TEST_F (LocalDataTest, APackageThatIsNoRegularFileIsRefusedWithoutBlocking)
{
    // The pipe is held open both ways, so that a reader that opened it anyway would neither block nor fail
    // here, and would find no archive: only a refusal before opening tells it apart.
    const auto fifo = root.getFile().getChildFile ("package-pipe.zip");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const int held = ::open (fifo.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    ASSERT_GE (held, 0);
    const auto folder = root.getFile().getChildFile ("package-folder.zip");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    struct Case
    {
        juce::File package;
        const char* why;
    } cases[] = {
        { fifo, "is a named pipe, not a regular file" },
        { juce::File ("/dev/zero"), "is a device, not a regular file" },
        { folder, "is a folder, not a regular file" },
    };
    const auto before = snapshot (data);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.package.getFullPathName());
        EXPECT_EQ (manager->importFrom (c.package), LocalDataManager::ImportResult::unpackFailed);
        EXPECT_EQ (manager->getProblem(), c.package.getFullPathName() + " " + c.why);
        EXPECT_EQ (snapshot (data), before);
        EXPECT_FALSE (manager->getTemporaryFolder().exists());
    }
    char byte;
    EXPECT_LT (::read (held, &byte, 1), 1) << "nothing was taken out of the pipe";
    ::close (held);
}

TEST_F (LocalDataTest, AGoodPackageReplacesTheDataAndTheBackupKeepsWhatItHeld)
{
    const auto before = snapshot (data);
    // A write that never finished, in the data and in the package (packed by an export that kept them),
    // reaches neither the new data nor the backup.
    data.getChildFile (".global.conf.tmp-00000000deadbeef").replaceWithText ("<QuorvaneLabs half");
    writePackage ({ { "global.conf", text ("<QuorvaneLabs new=\"1\"/>") }, { "presets/new.xml", text ("new") }, { "empty/", {} },
                    { "presets/.new.xml.tmp-0123456789abcdef", text ("ne") } });
    EXPECT_EQ (manager->importFrom (package), LocalDataManager::ImportResult::done);
    EXPECT_EQ (data.getChildFile ("global.conf").loadFileAsString(), "<QuorvaneLabs new=\"1\"/>");
    EXPECT_EQ (data.getChildFile ("presets/new.xml").loadFileAsString(), "new");
    EXPECT_FALSE (data.getChildFile ("presets/user.xml").exists());
    EXPECT_FALSE (data.getChildFile ("presets/.new.xml.tmp-0123456789abcdef").exists());
    EXPECT_EQ (snapshot (manager->getBackupFolder()), before);
    EXPECT_FALSE (manager->getTemporaryFolder().exists());

    // A second import copies the data it replaces into the backup: files of the same name are replaced,
    // the others stay, so nothing the first backup held beyond them is lost.
    writePackage ({ { "global.conf", text ("<QuorvaneLabs third=\"1\"/>") } });
    EXPECT_EQ (manager->importFrom (package), LocalDataManager::ImportResult::done);
    EXPECT_EQ (snapshot (manager->getBackupFolder()),
               (std::map<juce::String, juce::String> { { "global.conf", "<QuorvaneLabs new=\"1\"/>" },
                                                       { "presets/new.xml", "new" },
                                                       { "presets/user.xml", "old preset" } }));
    // Nothing but the data, the backup and the package is left beside them.
    EXPECT_EQ (root.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST_F (LocalDataTest, AFailedSwapIsUndoneOrSaysWhereTheDataIs)
{
    manager->getBackupFolder().getChildFile ("global.conf").create();
    manager->getBackupFolder().getChildFile ("global.conf").replaceWithText ("<QuorvaneLabs older=\"1\"/>");
    writePackage ({ { "global.conf", text ("<QuorvaneLabs new=\"1\"/>") } });
    const auto before = snapshot (root.getFile());

    struct Row
    {
        juce::StringArray failing;
        LocalDataManager::ImportResult expected;
        const char* aside; // where an undo that failed left the folder it had set aside
        juce::File wasIn;
    };
    const auto backup = manager->getBackupFolder();
    const Row rows[] {
        { { "data aside" }, LocalDataManager::ImportResult::swapFailed, "", {} },
        { { "package in" }, LocalDataManager::ImportResult::swapFailed, "", {} },
        { { "backup aside" }, LocalDataManager::ImportResult::swapFailed, "", {} },
        { { "backup in" }, LocalDataManager::ImportResult::swapFailed, "", {} },
        { { "backup in", "undo data aside" }, LocalDataManager::ImportResult::swapIncomplete, "Quorvane Labs.previous", data },
        { { "backup in", "undo backup aside" }, LocalDataManager::ImportResult::swapIncomplete, "Quorvane Labs.old.previous", backup },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.failing.joinIntoString (", "));
        manager->failStep = [&row] (const juce::String& s) { return row.failing.contains (s); };
        EXPECT_EQ (manager->importFrom (package), row.expected);
        EXPECT_FALSE (manager->getTemporaryFolder().exists());
        const auto problem = manager->getProblem();
        EXPECT_TRUE (problem.contains (row.failing[0])) << problem;
        if (row.expected == LocalDataManager::ImportResult::swapIncomplete)
        {
            // The problem names the folder, which holds what was set aside byte for byte; put back for the next row.
            const auto aside = root.getFile().getChildFile (row.aside);
            EXPECT_TRUE (problem.contains (aside.getFullPathName())) << problem;
            EXPECT_FALSE (row.wasIn.exists());
            ASSERT_TRUE (aside.moveFileTo (row.wasIn));
        }
        EXPECT_EQ (snapshot (root.getFile()), before) << "data and backup as they were";
    }
}

TEST_F (LocalDataTest, EveryImportRemovesItsFoldersWhateverTheyHold)
{
    // Names all in dots, which JUCE's folder listing passes over, in a temporary folder an interrupted import
    // left and in the data an import unpacked before they were refused: the temporary folder was never
    // removed, the next import unpacked into it and swapped what it held into the data, and the old data,
    // set aside, stayed beside it.
    const auto putDots = [] (const juce::File& folder) {
        for (const auto* path : { "......................", ".../x" })
            ASSERT_TRUE (folder.getChildFile (path).create());
    };
    const auto hasDots = [] (const juce::File& folder) {
        for (const auto& path : pathsBelow (folder))
            if (path.find ("..") != std::string::npos)
                return true;
        return false;
    };
    const auto conf = ZipEntrySpec { "global.conf", text ("<QuorvaneLabs new=\"1\"/>") };
    struct Row
    {
        const char* name;
        std::vector<ZipEntrySpec> package;
        LocalDataManager::ImportResult expected;
        const char* failing; // a step of the swap made to fail
    };
    const Row rows[] {
        { "refused once unpacked", { { "global.conf", text ("<Other/>") } }, LocalDataManager::ImportResult::unreadableFile, "" },
        { "refused in the swap", { conf }, LocalDataManager::ImportResult::swapFailed, "package in" },
        { "imported", { conf }, LocalDataManager::ImportResult::done, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        putDots (manager->getTemporaryFolder());
        putDots (data);
        writePackage (row.package);
        manager->failStep = [&row] (const juce::String& step) { return step == row.failing; };
        EXPECT_EQ (manager->importFrom (package), row.expected);

        namespace fs = std::filesystem;
        std::error_code error;
        EXPECT_FALSE (fs::exists (fs::symlink_status (manager->getTemporaryFolder().getFullPathName().toStdString(), error)));
        std::set<std::string> beside;
        for (const auto& f : fs::directory_iterator (root.getFile().getFullPathName().toStdString(), error))
            beside.insert (f.path().filename().string());
        if (row.expected == LocalDataManager::ImportResult::done)
        {
            EXPECT_EQ (beside, (std::set<std::string> { "Quorvane Labs", "Quorvane Labs.old", "package.zip" }));
            EXPECT_FALSE (hasDots (data)) << "only what the package held";
        }
        else
        {
            EXPECT_EQ (beside, (std::set<std::string> { "Quorvane Labs", "package.zip" }));
            EXPECT_TRUE (hasDots (data)) << "the data as it was";
        }
    }
}

TEST_F (LocalDataTest, ExportStoresEveryRegularFileUncompressedAndReplacesTheOldZip)
{
    data.getChildFile ("presets/deep/more.xml").create();
    data.getChildFile ("presets/deep/more.xml").replaceWithText (juce::String::repeatedString ("compressible ", 200));
    const auto outside = root.getFile().getChildFile ("secret.txt");
    outside.replaceWithText ("not for the package");
    ASSERT_TRUE (outside.createSymbolicLink (data.getChildFile ("link.txt"), true));

    // Writes in progress, or left by a killed host, are not the user's data.
    data.getChildFile ("presets/.user.xml.tmp-0123456789abcdef").replaceWithText ("old pre");

    const auto target = root.getFile().getChildFile ("export.zip");
    target.replaceWithText ("previous export");
    EXPECT_EQ (manager->exportTo (target), LocalDataManager::ExportResult::done);
    {
        juce::ZipFile zip (target);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            names.add (zip.getEntry (i)->filename);
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            EXPECT_EQ (in->getTotalLength(), zip.getEntry (i)->uncompressedSize);
        }
        names.sort (false);
        EXPECT_EQ (names, juce::StringArray ({ "global.conf", "presets/deep/more.xml", "presets/user.xml" }));
        // Stored: the compressible file's bytes appear as they are.
        juce::MemoryBlock bytes;
        target.loadFileAsData (bytes);
        EXPECT_NE (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()).find ("compressible compressible"), std::string::npos);
    }

    EXPECT_EQ (manager->exportTo (data.getChildFile ("presets/inside.zip")), LocalDataManager::ExportResult::targetInsideData);
    EXPECT_FALSE (data.getChildFile ("presets/inside.zip").exists());

    data.getChildFile ("global.conf").deleteFile();
    EXPECT_EQ (manager->exportTo (target), LocalDataManager::ExportResult::noLocalData);
}

TEST_F (LocalDataTest, DeleteRemovesOnlyTheDataFolderAndNeverThroughALink)
{
    const auto elsewhere = root.getFile().getChildFile ("elsewhere");
    elsewhere.getChildFile ("keep.txt").create();
    const auto sibling = root.getFile().getChildFile ("Quorvane Labs Other");
    sibling.createDirectory();
    EXPECT_TRUE (manager->deleteData());
    EXPECT_FALSE (data.exists());
    EXPECT_TRUE (sibling.exists());

    ASSERT_TRUE (elsewhere.createSymbolicLink (data, true));
    EXPECT_FALSE (manager->deleteData());
    EXPECT_TRUE (elsewhere.getChildFile ("keep.txt").existsAsFile());
}

TEST_F (LocalDataTest, AReadOnlyFolderIsRepairedAndTheUsersFilesStay)
{
    data.getChildFile (".tmp").replaceWithText ("the user's");
    EXPECT_EQ (manager->checkConfigFolderWritable(), LocalDataManager::WriteCheck::writable);
    ASSERT_EQ (chmod (data.getFullPathName().toRawUTF8(), 0555), 0);
    EXPECT_EQ (manager->checkConfigFolderWritable(), LocalDataManager::WriteCheck::repaired);
    struct stat info;
    ASSERT_EQ (stat (data.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_NE (info.st_mode & S_IWUSR, 0u);
    EXPECT_EQ (data.getChildFile (".tmp").loadFileAsString(), "the user's");
    EXPECT_EQ (snapshot (data).size(), 3u);
}
