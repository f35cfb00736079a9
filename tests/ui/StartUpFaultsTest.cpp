// The alias steps of every start, in the process: a damaged alias file, or one that cannot be
// written, ends the start with a Portuguese sentence and the failure's own text and no window,
// leaving the file as it was; so does a data folder's servidor.conf that cannot be read as the
// server's settings. Once the cause is gone the next start opens the window.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/StartUp.h"
#include "data/Alias.h"
#include "data/EngineError.h"
#include "tests/support/Files.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ReadOnlyFile.h"

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

using testsupport::Box;

// The bytes of a file, or nothing when there is no such file.
std::optional<std::string> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class StartUpFaults : public testsupport::MainWindowTest {
  protected:
    bool StartsWindow() const override { return false; }

    // Start-up from the temporary program folder, as the program does it.
    Tfrmprincipal* Start() { return StartAsTheProgram(); }

    // The text the engine gives for reading the alias file as it is now.
    std::string LoadFailure() const {
        try {
            data::AliasConfig(folder->AliasFile()).Load();
        } catch (const data::EngineError& e) {
            return e.what();
        }
        return "(the alias file reads without a failure)";
    }

    // The start failed with `sentence` and the engine's `detail` on the next line, shown alone
    // in the standard box, and went no further.
    void ExpectStartRefused(Tfrmprincipal* created, const std::string& sentence,
                            const std::string& detail) {
        const std::string text = sentence + "\r" + detail;
        EXPECT_EQ(created, nullptr);
        EXPECT_FALSE(AMainWindowExists());
        ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
        const Box& box = fakes.dialogs.shown[0];
        EXPECT_EQ(box.kind, Box::Failure);
        EXPECT_EQ(box.title, "Sistema Dalvek");
        EXPECT_EQ(box.text.toStdString(), text);
        EXPECT_TRUE(fakes.sound.played.isEmpty());  // the window's show step never ran
        fakes.dialogs.Clear();
    }

    // The next start opens the window, with the alias pointing at this program folder.
    void ExpectStartOpens() {
        Tfrmprincipal* created = Start();
        ASSERT_NE(created, nullptr);
        EXPECT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
        EXPECT_TRUE(window->qryFicha.Active());
        data::AliasConfig config;
        config.Load();
        ASSERT_TRUE(config.Find("Horas"));
        EXPECT_EQ(config.Find("Horas")->path, (folder->ProgramFolder() / "Dados/").string());
    }
};

struct Damage {
    const char* name;
    std::string bytes;
    const char* why;  // part of the engine's text
};

void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.name;
}

class DamagedAliasFile : public StartUpFaults, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedAliasFile, EndsTheStartWithItsTextAndIsLeftAsItWas) {
    write(folder->AliasFile(), GetParam().bytes);
    const std::string text = LoadFailure();
    ASSERT_NE(text.find(GetParam().why), std::string::npos) << text;
    ASSERT_NE(text.find(folder->AliasFile().string()), std::string::npos) << text;
    const auto database = bytesOf(folder->DatabaseFile());

    ExpectStartRefused(Start(), "A configuração do banco de dados está danificada.", text);
    EXPECT_EQ(bytesOf(folder->AliasFile()), GetParam().bytes);
    EXPECT_EQ(bytesOf(folder->DatabaseFile()), database);
    // Nothing was written beside it either: no temporary file is left in its folder.
    EXPECT_EQ(testsupport::namesIn(folder->AliasFile().parent_path()).size(), 1u);

    // The operator (or support) removes the damaged file: the next start registers the alias
    // afresh and opens the window.
    fs::remove(folder->AliasFile());
    ExpectStartOpens();
}

std::string bigFile() {
    std::string text = "[Horas]\nTYPE=STANDARD\n";
    while (text.size() <= (1u << 20)) {
        text += "; " + std::string(78, '-') + "\n";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedAliasFile,
    ::testing::Values(
        Damage{"NotText",
               "\x7F"
               "ELF\x02\x01\x01\0\0\0\0\0"s,
               "não é um arquivo de texto"},
        Damage{"NotUtf8", "[Horas]\nPATH=/op/Dados\xE9/\n", "não é um arquivo de texto"},
        Damage{"CutShortInALine", "[Horas]\nTYPE=STANDARD\nPA", "linha sem \"=\""},
        Damage{"CutShortInASection", "[Hor", "seção sem \"]\""},
        Damage{"ZerosOfAHalfWrittenBlock", "[Horas]\nPATH=/x/\0\0\0\0"s,
               "não é um arquivo de texto"},
        Damage{"AValueOutsideAnyAlias", "PATH=/op/Dados/\n[Horas]\n", "fora de qualquer alias"},
        Damage{"TheAliasTwice", "[Horas]\nPATH=/a/\n[HORAS]\nPATH=/b/\n", "aparece duas vezes"},
        Damage{"TooLarge", bigFile(), "grande demais"}),
    [](const auto& info) { return std::string(info.param.name); });

// An alias file that an editor saved as UTF-8 with a byte-order mark: the start takes it, points
// the alias at this folder and keeps the mark and the rest of the file.
TEST_F(StartUpFaults, AnAliasFileWithAByteOrderMarkStartsAndKeepsIt) {
    const std::string others = "; editado no Bloco de notas\r\n[Outro]\r\nPATH=/srv/outro/\r\n";
    write(folder->AliasFile(), "\xEF\xBB\xBF" + others +
                                   "[Horas]\r\nTYPE=STANDARD\r\nPATH=/antes/Dados/\r\n"
                                   "DEFAULT DRIVER=PARADOX\r\n");
    ExpectStartOpens();
    EXPECT_EQ(bytesOf(folder->AliasFile()),
              "\xEF\xBB\xBF" + others + "[Horas]\r\nTYPE=STANDARD\r\nPATH=" +
                  (folder->ProgramFolder() / "Dados/").string() + "\r\nDEFAULT DRIVER=PARADOX\r\n");
}

TEST_F(StartUpFaults, AFolderWhereTheAliasFileShouldBeEndsTheStart) {
    fs::remove(folder->AliasFile());
    fs::create_directory(folder->AliasFile());
    const std::string text = LoadFailure();
    ASSERT_NE(text.find("Não foi possível ler o arquivo de aliases"), std::string::npos) << text;
    ExpectStartRefused(Start(), "Não foi possível ler a configuração do banco de dados.", text);
    EXPECT_TRUE(fs::is_directory(folder->AliasFile()));
    EXPECT_TRUE(fs::is_empty(folder->AliasFile()));
    fs::remove(folder->AliasFile());
    ExpectStartOpens();
}

// A cause that stops, or might stop, saving the alias file at start.
struct SaveCause {
    const char* name;
    bool refused;     // whether the save fails while the cause lasts
    const char* why;  // part of the failure's text, when refused
    std::function<std::shared_ptr<void>(testsupport::TempDataFolder&)> make;
};

void PrintTo(const SaveCause& c, std::ostream* out) {
    *out << c.name;
}

std::shared_ptr<void> readOnly(std::vector<fs::path> paths) {
    return std::make_shared<testsupport::ReadOnlyFiles>(paths);
}

// The alias as an earlier start from another folder left it: this start must rewrite it.
void pointHorasElsewhere(testsupport::TempDataFolder& f) {
    data::AliasConfig config(f.AliasFile());
    config.Load();
    config.DeleteAlias("Horas");
    config.AddStandardAlias("Horas", "/antes/em/outra/pasta/Dados/", "PARADOX");
    config.Save();
}

class AliasSaveAtStart : public StartUpFaults, public ::testing::WithParamInterface<SaveCause> {};

TEST_P(AliasSaveAtStart, FailsWithItsTextOrSavesWholeAndStartsOnceTheCauseIsGone) {
    {
        auto cause = GetParam().make(*folder);
        const auto before = bytesOf(folder->AliasFile());
        Tfrmprincipal* created = Start();
        if (GetParam().refused) {
            ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
            const std::string sentence =
                "Não foi possível gravar a configuração do banco de dados.";
            const std::string text = fakes.dialogs.shown[0].text.toStdString();
            ASSERT_EQ(text.substr(0, sentence.size() + 1), sentence + "\r") << text;
            const std::string detail = text.substr(sentence.size() + 1);
            EXPECT_NE(detail.find(GetParam().why), std::string::npos) << detail;
            EXPECT_NE(detail.find(folder->ConfigHome().string()), std::string::npos) << detail;
            ExpectStartRefused(created, sentence, detail);
            EXPECT_EQ(bytesOf(folder->AliasFile()), before);
        } else {
            ASSERT_NE(created, nullptr);
            EXPECT_TRUE(fakes.dialogs.shown.empty());
        }
        CloseWindow();
    }
    ExpectStartOpens();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, AliasSaveAtStart,
    ::testing::Values(
        SaveCause{"ReadOnlyAliasFolder", true, "Não foi possível gravar o arquivo de aliases",
                  [](testsupport::TempDataFolder& f) {
                      pointHorasElsewhere(f);
                      return readOnly({f.AliasFile().parent_path()});
                  }},
        SaveCause{"ReadOnlyDisk", true, "Não foi possível gravar o arquivo de aliases",
                  [](testsupport::TempDataFolder& f) {
                      pointHorasElsewhere(f);
                      return readOnly({f.ConfigHome(), f.AliasFile().parent_path(), f.AliasFile()});
                  }},
        // An alias that already points at this folder is not written again, so nothing stops it.
        SaveCause{"ReadOnlyDiskWithTheAliasAlreadyInPlace", false, "",
                  [](testsupport::TempDataFolder& f) {
                      return readOnly({f.ConfigHome(), f.AliasFile().parent_path(), f.AliasFile()});
                  }},
        SaveCause{"ReadOnlyConfigFolderOnAFirstStart", true, "Não foi possível criar a pasta",
                  [](testsupport::TempDataFolder& f) {
                      fs::remove_all(f.AliasFile().parent_path());
                      return readOnly({f.ConfigHome()});
                  }},
        // The file is replaced whole by a rename, which a read-only file does not stop; the
        // new file keeps the old one's mode.
        SaveCause{"ReadOnlyAliasFileInAWritableFolder", false, "",
                  [](testsupport::TempDataFolder& f) { return readOnly({f.AliasFile()}); }},
        // Another program reading the file under a lock keeps its old copy whole.
        SaveCause{"AnotherProgramHoldsTheFileLocked", false, "",
                  [](testsupport::TempDataFolder& f) {
                      const int fd = ::open(f.AliasFile().c_str(), O_RDWR | O_CLOEXEC);
                      struct flock lock {};
                      lock.l_type = F_WRLCK;
                      lock.l_whence = SEEK_SET;
                      if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) {
                          throw std::runtime_error("cannot lock the alias file");
                      }
                      return std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Something at the name of the server's settings file that cannot be read as them: the start
// ends at once, before any server or database file is reached, and the first line of its box
// names the file and what is wrong with it.
struct SettingsFault {
    const char* name;
    std::function<std::shared_ptr<void>(const fs::path& settings)> make;
    // How the first line of the box begins, after the path of the file when `pathFirst`.
    bool pathFirst;
    const char* problem;
};

void PrintTo(const SettingsFault& f, std::ostream* out) {
    *out << f.name;
}

class ServerSettingsAtStart : public StartUpFaults,
                              public ::testing::WithParamInterface<SettingsFault> {};

TEST_P(ServerSettingsAtStart, EndsTheStartNamingTheFileAndItsProblem) {
    const fs::path settings = folder->DataFolder() / "servidor.conf";
    const auto database = bytesOf(folder->DatabaseFile());
    {
        auto cause = GetParam().make(settings);
        EXPECT_EQ(Start(), nullptr);
    }
    EXPECT_FALSE(AMainWindowExists());
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    const Box& box = fakes.dialogs.shown[0];
    EXPECT_EQ(box.kind, Box::Failure);
    const std::string text = box.text.toStdString();
    const std::string firstLine = text.substr(0, text.find_first_of("\r\n"));
    const std::string expected = GetParam().pathFirst
                                     ? settings.string() + GetParam().problem
                                     : std::string(GetParam().problem) + settings.string();
    EXPECT_EQ(firstLine.substr(0, expected.size()), expected) << text;
    EXPECT_TRUE(fakes.sound.played.isEmpty());
    EXPECT_EQ(bytesOf(folder->DatabaseFile()), database);
    fakes.dialogs.Clear();

    // Without it, the folder's own database file holds the tables again.
    fs::remove_all(settings);
    ExpectStartOpens();
}

std::function<std::shared_ptr<void>(const fs::path&)> settingsFile(std::string bytes) {
    return [bytes](const fs::path& settings) {
        write(settings, bytes);
        return std::shared_ptr<void>();
    };
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ServerSettingsAtStart,
    ::testing::Values(
        SettingsFault{"APasswordLine", settingsFile("host = servidor\npassword = segredo\n"), true,
                      ", linha 2: a senha não pode ficar neste arquivo; guarde-a no arquivo "
                      "~/.pgpass"},
        SettingsFault{"Garbage",
                      settingsFile("\x7F"
                                   "ELF\x02\x01\x01\0\0\xE9=\xFF\xFE\0\n"s),
                      true, ", linha 1: a linha não é uma configuração no formato nome = valor."},
        SettingsFault{"AnUnknownKeyword", settingsFile("# o servidor\nhots = servidor\n"), true,
                      ", linha 2: \"hots\" não é uma configuração de conexão do PostgreSQL."},
        // Settings of none would leave libpq its defaults, a database of the PC itself.
        SettingsFault{"NoSettingAtAll", settingsFile("# o servidor do escritório\n\n"), true,
                      " não tem nenhuma configuração: escreva nele ao menos o banco de dados do "
                      "servidor (por exemplo: dbname = dalvek)."},
        SettingsFault{"AnUnreadableFile",
                      [](const fs::path& settings) {
                          write(settings, "host = servidor\n");
                          return std::make_shared<testsupport::ReadOnlyFile>(
                              settings, testsupport::ReadOnlyFile::Access::None);
                      },
                      false, "Não foi possível ler o arquivo "},
        SettingsFault{"AFolderOfThatName",
                      [](const fs::path& settings) {
                          fs::create_directory(settings);
                          write(settings / "host", "servidor\n");
                          return std::shared_ptr<void>();
                      },
                      true,
                      " é uma pasta, e não o arquivo com as configurações do servidor de dados."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
