/*
 * Runs command-line tools and hands back what they print, for tests that look inside PDF and
 * PostScript files. Every helper goes through programOutput, which forks, collects standard output
 * through a pipe and throws with the tool's error text when it fails. PDF text, page count and
 * fonts come straight from the tools' output, while PostScript is first drawn as images and then
 * read by OCR.
 */
#include "tests/support/PdfTools.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace {

// Everything that can still be read from fd, until its end.
std::string drain(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // A read interrupted by a signal (EINTR) is tried again; any other error ends the text
            // like the end of the file.
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return text;
        }
    }
}

std::string commandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& arg : argv) {
        line += (line.empty() ? "" : " ") + arg;
    }
    return line;
}

}  // namespace

std::string programOutput(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        throw std::invalid_argument("programOutput: no program");
    }
    // Error output goes to a file, so that neither pipe can fill up and stall the program.
    char errorsPath[] = "/tmp/dalvek-tool-XXXXXX";
    const int errors = ::mkstemp(errorsPath);
    int out[2];
    if (errors < 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("programOutput: " + std::string(std::strerror(errno)));
    }
    ::unlink(errorsPath);

    // execvp wants a null-terminated array of char pointers. These point into argv's strings, so
    // argv must stay unchanged until the fork.
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Standard input is empty, so a tool that reads it meets the end at once instead of
        // waiting for a terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(errors, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The read ends only when no write end is open, hence the close just above. Reading comes
    // before waitpid, as a child with more output than the pipe holds would otherwise never exit.
    std::string output = drain(out[0]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::lseek(errors, 0, SEEK_SET);
    const std::string said = drain(errors);
    ::close(errors);
    // The status in the message is the raw one from waitpid: on Linux exit code 1 shows as 256,
    // and 127, when the program could not be started, as 32512.
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(commandLine(argv) + " failed (status " + std::to_string(status) +
                                 "): " + said);
    }
    return output;
}

std::string pdfText(const std::filesystem::path& pdf, int page) {
    std::vector<std::string> argv = {"pdftotext", "-layout", "-enc", "UTF-8"};
    // Page 3 gives "-f 3 -l 3", that page alone; zero or less leaves the range out and takes the
    // whole document.
    if (page > 0) {
        argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    argv.insert(argv.end(), {pdf.string(), "-"});
    return programOutput(argv);
}

int pdfPageCount(const std::filesystem::path& pdf) {
    std::istringstream info(programOutput({"pdfinfo", pdf.string()}));
    for (std::string line; std::getline(info, line);) {
        if (line.starts_with("Pages:")) {
            // The label is six characters long, and stoi skips the blanks that follow it.
            return std::stoi(line.substr(6));
        }
    }
    throw std::runtime_error("pdfinfo gave no page count for " + pdf.string());
}

std::string pdfFonts(const std::filesystem::path& pdf) {
    return programOutput({"pdffonts", pdf.string()});
}

std::string postScriptText(const std::filesystem::path& ps) {
    const std::string png = (ps.parent_path() / (ps.stem().string() + "-pagina")).string();
    programOutput({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-r300",
                   "-dTextAlphaBits=4", "-sOutputFile=" + png + "-%d.png", ps.string()});
    std::string text;
    // Ghostscript numbers the pages from 1 through %d, so the first missing number ends the loop.
    for (int p = 1; std::filesystem::exists(png + "-" + std::to_string(p) + ".png"); ++p) {
        std::istringstream words(programOutput(
            {"tesseract", png + "-" + std::to_string(p) + ".png", "-", "--psm", "6"}));
        for (std::string word; words >> word;) {
            // Words are joined by single blanks, line breaks included, so a test can search for a
            // phrase that wraps.
            text += word + " ";
        }
    }
    return text;
}

}  // namespace testsupport
