// The pelvarodinex command as a process: a kernel folder and images written
// by the test, the command run on them, its output, error lines and exit
// codes checked (JSON lines by Python's own parser).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/road/RoadFixture.h"
#include "sampledocs/SampleDocs.h"
#include "support/ImageFiles.h"
#include "support/KernelDirWriter.h"
#include "support/TestSupport.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

// exit stays at -1 when the program could not be started or was ended by a signal, a value no
// normal exit status can have.
struct Result {
    int exit = -1;
    std::string out, err;
};

// Empty parts are dropped, so a final newline adds no line and an empty emulator setting gives no
// arguments. Blank lines in an output are not counted either.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Runs argv (through the cross build's emulator for our own programs) with
// the environment less PELVARODINEX_KERNEL, the variables of `add` (NAME=VALUE)
// replacing those of the same names.
Result Spawn(std::vector<std::string> argv, bool emulated, const std::vector<std::string>& add = {}) {
    if (emulated) {
        // The emulator and its options come as one string separated by '|', and go in front of the
        // program.
        std::vector<std::string> emulator = Split(PX_COMMAND_EMULATOR, '|');
        argv.insert(argv.begin(), emulator.begin(), emulator.end());
    }
    std::vector<std::string> dropped = {"PELVARODINEX_KERNEL="};
    // The '=' stays in the prefix, so LD_PRELOAD=x drops LD_PRELOAD= but no longer name that
    // starts the same way. Entries need their '=': without one the prefix would be empty and match
    // the whole environment.
    for (const std::string& a : add) dropped.push_back(a.substr(0, a.find('=') + 1));
    std::vector<std::string> env = add;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        for (const std::string& d : dropped) keep = keep && std::string(*e).rfind(d, 0) != 0;
        if (keep) env.push_back(*e);
    }
    // These arrays point into the strings of argv and env. Neither vector may grow or change after
    // this, or the pointers would dangle before the spawn.
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(&a[0]);
    args.push_back(nullptr);
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    int out[2], err[2];
    Result run;
    if (pipe(out) != 0 || pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = 0;
    // The p variant searches PATH, which lets callers pass a bare name such as python3.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write ends: while one is open, read never reports the end of
    // the pipe and the loop below would not finish. This also ends the loop at once when the spawn
    // failed.
    close(out[1]);
    close(err[1]);
    std::string* sinks[2] = {&run.out, &run.err};
    // Both pipes are drained together. Reading one to its end first could hang, with the child
    // blocked on the other once its buffer is full.
    pollfd polls[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        if (poll(polls, 2, -1) < 0) break;
        for (int k = 0; k < 2; ++k) {
            // A hang-up without data also sets revents; the read then returns 0 and takes the
            // closing branch.
            if (polls[k].fd < 0 || !polls[k].revents) continue;
            char chunk[4096];
            const ssize_t n = read(polls[k].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[k]->append(chunk, static_cast<size_t>(n));
            } else {
                close(polls[k].fd);
                // poll skips negative descriptors, so the finished pipe can keep its slot while
                // the other is still read.
                polls[k].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // Waiting comes after the pipes are drained, when the child can no longer be blocked on
    // output. A child ended by a signal leaves exit at -1.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
    return run;
}

// Since Spawn removes PELVARODINEX_KERNEL, a call without --kernel depends on the command's own
// default and not on the developer's shell.
Result Command(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {PX_COMMAND};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, true, env);
}

// Each JSON line parsed by Python: "file-base status kind fields" per line,
// and the first field's name and text, or "invalid".
std::string JsonSummary(const std::string& lines) {
    pxtest::TempDir dir;
    const std::string path = dir.file("out.jsonl");
    pxtest::WriteFileBytes(path, lines);
    // Python belongs to the build machine and so runs without the emulator. Bad JSON or a
    // differing set of keys makes it exit with an error, and its traceback is returned after
    // "invalid: " to show up in the failed comparison. A null kind prints as None, and a result
    // without fields as 0 - '-'.
    const Result run = Spawn({"python3", "-c",
                           "import json, os, sys\n"
                           "for line in open(sys.argv[1], encoding='utf-8'):\n"
                           "    o = json.loads(line)\n"
                           "    assert sorted(o) == ['error', 'fields', 'file', 'kind_id', 'kind_name', 'status'], o\n"
                           "    f = o['fields'][0] if o['fields'] else {'name': '-', 'text': '-'}\n"
                           "    print(os.path.basename(o['file']), o['status'], o['kind_id'], len(o['fields']),\n"
                           "          f['name'], repr(f['text']))\n",
                           path},
                          false);
    return run.exit == 0 ? run.out : "invalid: " + run.err;
}

std::vector<std::string> Lines(const std::string& text) { return Split(text, '\n'); }

// A kernel for template set 1 describing kind 2, whose one output field
// carries a name outside ASCII; the general classifier never decides, so
// the road reads the first requested kind.
class CommandTest : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1, {2}};
    pxtest::TempDir images;
    std::string folder;

    void SetUp() override {
        // The replacements must come before Write(), which puts the files on disk. The template
        // and the card list have to agree on kind 2.
        kernel.Replace("2.xml", roadtest::SingleTemplate(2, {pxtest::XmlOutputField(0, "Név", 0)}));
        kernel.Replace("CARDINFO.xml", pxtest::ToXml(pxtest::XmlCardInfoFile({{"Card", "Card", "1", 2, 156, 1}})));
        kernel.Replace(pxtest::KernelSetFiles::GeneralClassifier(1), roadtest::NoVerdictClassifier());
        folder = kernel.Write();
    }

    // Writes a 48 pixel high pattern in the format its name asks for: PNG for .png, JPEG for
    // anything else. The seed widens the picture, so seeds 0 and 1 give widths of 64 and 65. The
    // length check keeps substr from being called with a wrapped position on short names.
    std::string Image(const std::string& name, int seed = 0) {
        pxtest::Picture picture = pxtest::PatternPicture(64 + seed, 48, 3);
        std::string bytes;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png") {
            pxtest::PngOptions png;
            // PNG colour type 2 is plain RGB, matching the three samples per pixel.
            png.colorType = 2;
            bytes = pxtest::PngBytes(picture.width, picture.height, picture.samples, png);
        } else {
            bytes = pxtest::JpegBytes(picture);
        }
        const std::string path = images.file(name);
        EXPECT_TRUE(pxtest::WriteFileBytes(path, bytes));
        return path;
    }
};

TEST_F(CommandTest, FolderWithOneBrokenFileReadsEveryOtherFile) {
    Image("a.jpg");
    Image("b.png", 1);
    // A JPEG cut inside its header.
    pxtest::WriteFileBytes(images.file("c.jpg"), pxtest::JpegBytes(pxtest::PatternPicture(64, 48, 3)).substr(0, 40));
    Image("d.jpg", 2);
    pxtest::WriteFileBytes(images.file("notes.json"), "{}");  // not an image: skipped

    const Result json = Command({"read", "--kernel", folder, "--json", images.path()});
    // One failed image is enough for exit code 1, even though the other three were read.
    EXPECT_EQ(json.exit, 1);
    // The folder is read in name order. The broken image keeps its place with a result line of its
    // own, while the JSON file leaves no trace.
    EXPECT_EQ(JsonSummary(json.out),
              "a.jpg read 2 1 Név ''\n"
              "b.png read 2 1 Név ''\n"
              "c.jpg error None 0 - '-'\n"
              "d.jpg read 2 1 Név ''\n");
    ASSERT_EQ(Lines(json.err).size(), 1u) << json.err;
    EXPECT_EQ(json.err, "pelvarodinex: " + images.file("c.jpg") + ": not a readable image\n");

    const Result text = Command({"read", "--kernel", folder, images.path()});
    EXPECT_EQ(text.exit, 1);
    EXPECT_EQ(text.err, json.err);
    const std::vector<std::string> lines = Lines(text.out);
    // Three read images give two lines each, a heading and one field. The broken one appears on
    // the error stream only.
    ASSERT_EQ(lines.size(), 6u) << text.out;
    EXPECT_EQ(lines[0], images.file("a.jpg") + ": Card (kind 2)");
    // The field's text is empty, which leaves just spaces between the colon and the confidence.
    EXPECT_EQ(lines[1].rfind("  Név:   (confidence ", 0), 0u) << lines[1];

    const Result good = Command({"read", "--kernel", folder, images.file("a.jpg"), images.file("d.jpg")});
    EXPECT_EQ(good.exit, 0) << good.err;
    EXPECT_EQ(good.err, "");
}

TEST_F(CommandTest, WorkersKeepTheInputOrder) {
    std::vector<std::string> args = {"read", "--kernel", folder, "--json"};
    // Names run from p7 down to p1, the reverse of their sorted order, so output sorted by name
    // would not pass.
    for (int i = 0; i < 7; ++i) args.push_back(Image("p" + std::to_string(7 - i) + ".jpg", i));
    args.push_back(images.file("missing.jpg"));
    // A pipe is refused without waiting for a writer.
    EXPECT_EQ(mkfifo(images.file("pipe.jpg").c_str(), 0600), 0);
    args.push_back(images.file("pipe.jpg"));
    const Result one = Command(args);
    // Options go right after the word read; the rest of the arguments is the same for both runs.
    args.insert(args.begin() + 1, {"-j", "3"});
    const Result three = Command(args);
    EXPECT_EQ(one.exit, 1);
    EXPECT_EQ(three.exit, 1);
    // Seven images and two failures give nine result lines, with an error line for each failure.
    EXPECT_EQ(Lines(one.out).size(), 9u);
    EXPECT_EQ(Lines(one.err).size(), 2u) << one.err;
    EXPECT_EQ(three.out, one.out);
    EXPECT_EQ(three.err, one.err);
    // The first 18 bytes end in the middle of the two-byte UTF-8 letter é, hence the lone \xC3.
    EXPECT_EQ(JsonSummary(three.out).substr(0, 18), "p7.jpg read 2 1 N\xC3");
}

// A worker killed while reading one image fails that image only; a new
// worker reads the rest.
TEST_F(CommandTest, CrashOnOneImageFailsThatImageAlone) {
    const std::string a = Image("a.jpg"), crash = Image("crash.jpg"), b = Image("b.jpg", 1), c = Image("c.jpg", 2);
    // One job is tested as well as two: even then the crash must not take the command down with
    // it.
    for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> argv = {PX_COMMAND, "read", "-j", jobs, "--kernel", folder, "--json", a, crash, b, c};
        const std::string preload = std::string("LD_PRELOAD=") + PX_CRASHING_LOAD;
        std::vector<std::string> env;
        if (std::string(PX_COMMAND_EMULATOR).empty()) {
            env.push_back(preload);
            // The sanitizer runtime need not come first for this run.
            env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
        } else {
            // With an emulator the preload is meant for the emulated program, not for the emulator
            // itself. Spawn later puts the emulator in front, giving emulator, -E, the variable,
            // then the command.
            argv.insert(argv.begin(), {"-E", preload});  // qemu's variable for the emulated program
        }
        const Result run = Spawn(argv, true, env);
        EXPECT_EQ(run.exit, 1) << jobs;
        // The images after the crash are read and the order is kept, with the crashed one reported
        // in its place.
        EXPECT_EQ(JsonSummary(run.out),
                  "a.jpg read 2 1 N\u00e9v ''\n"
                  "crash.jpg error None 0 - '-'\n"
                  "b.jpg read 2 1 N\u00e9v ''\n"
                  "c.jpg read 2 1 N\u00e9v ''\n")
            << jobs;
        EXPECT_EQ(run.err, "pelvarodinex: " + crash + ": the reading process ended by signal 9\n") << jobs;
    }
}

// A start-up failure has its own exit code, 3, and is reported once: two images and two jobs still
// give a single error line and no results.
TEST_F(CommandTest, MissingKernelFileIsNamedWhenStartUpFails) {
    const std::string image = Image("a.jpg");
    for (const char* name : {"QRZClassifierMRZ.xml", "IDCARDS.xml", "Judge22_29.xml"}) {
        pxtest::KernelDirWriter broken{1, {2}};
        broken.Omit(name);
        const std::string dir = broken.Write();
        for (const char* jobs : {"1", "2"}) {
            const Result run = Command({"read", "-j", jobs, "--kernel", dir, image, image});
            EXPECT_EQ(run.exit, 3) << name;
            // The folder and file name are joined without a separator, so this relies on Write()
            // returning a path that ends in a slash.
            EXPECT_NE(run.err.find("missing " + dir + name), std::string::npos) << run.err;
            EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    // This folder is never created. The message shows its path with a slash added.
    const Result none = Command({"read", "--kernel", images.file("nowhere"), image});
    EXPECT_EQ(none.exit, 3);
    EXPECT_EQ(none.err, "pelvarodinex: kernel folder not found: " + images.file("nowhere") + "/\n");
}

TEST_F(CommandTest, NoDocumentAndSmallImages) {
    const std::string image = Image("a.jpg");
    // A kind without output fields, and a described kind whose template
    // cannot be read (the recognition answers a negative code).
    pxtest::KernelDirWriter noFields{1, {2}};
    noFields.Replace("CARDINFO.xml", pxtest::ToXml(pxtest::XmlCardInfoFile({{"Card", "Card", "1", 2, 156, 1}})));
    pxtest::KernelDirWriter unreadable{1, {9}};
    unreadable.Replace("9.xml", "not a template");
    unreadable.Replace("CARDINFO.xml", pxtest::ToXml(pxtest::XmlCardInfoFile({{"Card", "Card", "1", 9, 156, 1}})));
    // Both kernels load, so the outcome is a result and not an error: it goes to standard output,
    // the error stream stays empty, and the exit code is still 1.
    for (pxtest::KernelDirWriter* k : {&noFields, &unreadable}) {
        const Result run = Command({"read", "--kernel", k->Write(), image});
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.out, image + ": no document found\n");
        EXPECT_EQ(run.err, "");
        // folder() names the kernel that Write() put on disk for the run above, so the two runs
        // must keep this order.
        const Result json = Command({"read", "--json", "--kernel", k->folder(), image});
        EXPECT_EQ(JsonSummary(json.out), "a.jpg no_document None 0 - '-'\n");
    }

    // This JPEG can be decoded but is 10 x 10. Unlike an image without a document, it is reported
    // as an error.
    pxtest::WriteFileBytes(images.file("tiny.jpg"), pxtest::JpegBytes(pxtest::PatternPicture(10, 10, 3)));
    const Result tiny = Command({"read", "--kernel", folder, images.file("tiny.jpg")});
    EXPECT_EQ(tiny.exit, 1);
    EXPECT_EQ(tiny.err, "pelvarodinex: " + images.file("tiny.jpg") + ": image smaller than 20 pixels\n");
}

// On the sample kernel: a passport scan whose lower zone line is partly
// painted over reads no credible zone, and that is no document rather than
// a kind with empty or wrong fields; the untouched scan reads.
TEST_F(CommandTest, ZoneThatFailsItsChecksIsNoDocument) {
    const pxsample::Identity id = pxsample::RandomIdentity(pxsample::DocKind::Passport, 11);
    pxsample::Photo photo = pxsample::MakePhoto(pxsample::DocKind::Passport, id, pxsample::Condition::Scan, 11);
    ASSERT_TRUE(pxsample::WriteSample(photo, images.file("whole"), 90));
    const pxsample::Truth& t = photo.truth;
    // The patch starts two fifths of the way along the zone and is an eighth of it wide. For a
    // zone from 100 to 900 it would cover columns 420 to 519. Starting at the middle row leaves
    // the upper line as it was.
    const int middle = (t.zoneTop + t.zoneBottom) / 2, from = t.zoneLeft + (t.zoneRight - t.zoneLeft) * 2 / 5;
    for (int y = middle; y <= t.zoneBottom + 4; ++y)
        for (int x = from; x < from + (t.zoneRight - t.zoneLeft) / 8; ++x)
            for (int c = 0; c < 3; ++c) photo.rgb[(static_cast<size_t>(y) * photo.width + x) * 3 + c] = 245;
    ASSERT_TRUE(pxsample::WriteSample(photo, images.file("painted"), 90));
    // No kernel is named, so the command uses its default one and not the fixture's small test
    // kernel.
    const Result run = Command({"read", images.file("whole.jpg"), images.file("painted.jpg")});
    EXPECT_EQ(run.exit, 1) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // The whole scan prints first with at least its heading; the painted one must then supply the
    // last line.
    ASSERT_GE(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0].rfind(images.file("whole.jpg") + ": Passport", 0), 0u) << run.out;
    EXPECT_EQ(lines.back(), images.file("painted.jpg") + ": no document found") << run.out;
}

TEST_F(CommandTest, CropNamesStayInsideTheCropFolder) {
    // The subfolder has to exist before Image writes into it. The crop folder, by contrast, is
    // left for the command to create.
    ASSERT_EQ(mkdir(images.file("sub").c_str(), 0777), 0);
    // Each dot, space and shell character of the base name becomes an underscore, so "..odd
    // name;$(x)" turns into "__odd_name___x_".
    const std::string odd = Image("..odd name;$(x).jpg");
    const std::string first = Image("same.jpg");
    // Same base name as the image before, from another folder and in another format. Its crop gets
    // the suffix -2 instead of overwriting the first.
    const std::string second = Image("sub/same.png", 1);
    const std::string crops = images.file("crops");
    const Result run = Command({"read", "--kernel", folder, "--crop", crops, odd, first, second});
    EXPECT_EQ(run.exit, 0) << run.err;
    // FF D8 opens a JPEG file, so the crop of the PNG input is a JPEG too.
    for (const char* name : {"__odd_name___x_.jpg", "same.jpg", "same-2.jpg"})
        EXPECT_EQ(pxtest::ReadFileBytes(crops + "/" + name).substr(0, 2), "\xFF\xD8") << name;
    // Counting the entries shows that nothing else was written there. If the folder cannot be
    // opened the count stays 0 and the check fails.
    int entries = 0;
    if (DIR* dir = opendir(crops.c_str())) {
        while (const dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
        closedir(dir);
    }
    EXPECT_EQ(entries, 3);
}

// The cases are no command, an unknown one, no image, an unknown option, a job count of zero, one
// that is no number, and an option without its value. No a.jpg is created and no kernel is given,
// so the arguments must be refused before either is needed.
TEST(CommandUsage, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"frobnicate"}, {"read"}, {"read", "--bogus", "a.jpg"}, {"read", "-j", "0", "a.jpg"},
        {"read", "-j", "x", "a.jpg"}, {"read", "a.jpg", "--kernel"}};
    for (const auto& args : cases) {
        const Result run = Command(args);
        EXPECT_EQ(run.exit, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(run.err.rfind("pelvarodinex: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("usage: pelvarodinex read"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

// cmake --install into a fresh prefix, then that prefix's command on a
// sample photo with no kernel named: it finds the installed kernel beside itself
// and the installed library by its run path.
TEST_F(CommandTest, InstalledTreeReadsWithNoPathSet) {
    pxtest::TempDir prefix;
    // cmake is a tool of the build machine and runs without the emulator; the installed command
    // below goes through it.
    const Result install = Spawn({PX_CMAKE, "--install", PX_BUILD_ROOT, "--prefix", prefix.path()}, false);
    ASSERT_EQ(install.exit, 0) << install.out << install.err;
    const std::string share = prefix.path() + "/share/pelvarodinex/kernel/";
    // Until the build assembles a sample kernel, the installed folder gets
    // the test's.
    if (pxtest::ReadFileBytes(share + "IDCARDS.xml").empty()) {
        for (const auto& f : kernel.files) ASSERT_TRUE(pxtest::WriteFileBytes(share + f.first, f.second));
    }
    // A generated sample passport photo.
    const pxsample::Identity id = pxsample::RandomIdentity(pxsample::DocKind::Passport, 7);
    const pxsample::Photo photo = pxsample::MakePhoto(pxsample::DocKind::Passport, id, pxsample::Condition::Scan, 7);
    ASSERT_TRUE(pxsample::WriteSample(photo, images.file("passport"), 90));
    // The program is taken from the prefix, not from the build folder, and gets neither --kernel
    // nor the environment variable.
    std::vector<std::string> argv = {prefix.path() + "/bin/pelvarodinex", "read", images.file("passport.jpg")};
    const Result run = Spawn(argv, true);
    EXPECT_EQ(run.exit, 0) << run.err;
    // Only the start of the line is compared, since the kind that follows depends on which kernel
    // is in the folder.
    EXPECT_EQ(run.out.rfind(images.file("passport.jpg") + ": ", 0), 0u) << run.out;
}

}  // namespace
