// Stands in for a self-extracting package. Started with no arguments, it
// reads what to do from <its name>.steps in its working directory, or else
// from test-package.txt, one step a line:
//   write <path> <text>   creates the file (and its folders)
//   waitfor <path>        waits until the file exists
//   sleep <milliseconds>
//   record <path>         writes the working directory and the number of
//                         arguments, a line each
//   exit <code>
// and first records its working directory and argument count (the program
// included) in test-package-ran.txt, so a test can see how the shell started it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char**)
{
    namespace fs = std::filesystem;
    {
        std::ofstream ran("test-package-ran.txt", std::ios::binary);
        ran << fs::current_path().string() << '\n' << argc << '\n';
    }

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path ownSteps = fs::path(self).stem().string() + ".steps";
    std::ifstream steps(fs::exists(ownSteps) ? ownSteps : fs::path("test-package.txt"));
    std::string line;
    while (std::getline(steps, line)) {
        std::istringstream step(line);
        std::string verb;
        step >> verb;
        if (verb == "write") {
            std::string relative, text;
            step >> relative;
            std::getline(step >> std::ws, text);
            const fs::path file = fs::path(relative).make_preferred();
            if (file.has_parent_path())
                fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << text;
        } else if (verb == "waitfor") {
            std::string path;
            step >> path;
            const fs::path file = fs::path(path).make_preferred();
            for (int pass = 0; pass < 6000 && !fs::exists(file); ++pass)
                Sleep(20);
        } else if (verb == "sleep") {
            unsigned long milliseconds = 0;
            step >> milliseconds;
            Sleep(milliseconds);
        } else if (verb == "record") {
            std::string path;
            step >> path;
            std::ofstream(fs::path(path).make_preferred(), std::ios::binary)
                << fs::current_path().string() << '\n' << argc - 1 << '\n';
        } else if (verb == "exit") {
            unsigned long code = 0;
            step >> code;
            ExitProcess(static_cast<UINT>(code));
        }
    }
    return 0;
}
