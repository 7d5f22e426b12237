// Runs the built program as a process with the given arguments and standard
// input, and collects its standard output and exit code.
#pragma once

#include <string>
#include <vector>

struct CQuarnRun {
    std::string out;
    int         exitCode = -1;   // -1: did not exit normally
};

// With pErr, standard error is collected there too.
CQuarnRun RunQuarn(const std::vector<std::string>& args, const std::string& input, std::string* pErr = nullptr);

// A file in a fresh temporary directory, removed with the object.
class CTempFile {
public:
    explicit CTempFile(const std::string& name, const std::string& contents = "");
    ~CTempFile();
    const std::string& Path() const { return szPath; }
    std::string Read() const;

private:
    std::string szDir;
    std::string szPath;
};
