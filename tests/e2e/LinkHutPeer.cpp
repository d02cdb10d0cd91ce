/*
 * Runs LinkHut through a CPeerProgram with its standard input on a pipe and its output in a
 * temporary file. Keys go in through the pipe, and Now() reads the state back from the end of that
 * file, so a key's effect shows only once LinkHut has printed a later status line. Callers
 * therefore poll Now() after a key.
 */
#include "e2e/LinkHutPeer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
// Its status lines end in a carriage return; the last whole one is in the last few hundred bytes.
constexpr std::streamoff kTail = 400;
} // namespace

CLinkHutPeer::CLinkHutPeer(std::vector<std::string> prefix) {
    m_output = CPeerProgram::NewOutputFile("vx-linkhut");
    if (m_output.empty()) {
        // m_pProgram stays null on this path, so IsRunning() must be checked before Key(), which
        // dereferences it.
        m_why = "no file for what it prints";
        return;
    }
    CPeerProgram::Options options;
    options.args = {kProgram};
    options.prefix = std::move(prefix);
    options.bCommands = true;
    options.outputPath = m_output;
    m_pProgram = std::make_unique<CPeerProgram>(options);
    if (!m_pProgram->IsRunning())
        m_why = m_pProgram->Why();
}

CLinkHutPeer::~CLinkHutPeer() {
    if (m_pProgram && m_pProgram->IsRunning()) {
        Key('q');
        m_pProgram->WaitForEnd(std::chrono::seconds(2));
    }
    m_pProgram.reset();
    if (!m_output.empty())
        std::remove(m_output.c_str());
}

CLinkHutPeer::Status CLinkHutPeer::Now() const {
    // "yes     | 1         | 4       | yes [playing]   | 122.00  | 8.57    | XOOO"
    Status status;
    std::ifstream in(m_output, std::ios::binary | std::ios::ate);
    const std::streamoff nSize = in.tellg();
    // Covers both a file that did not open (tellg gives -1) and one still empty; bValid stays
    // false.
    if (nSize <= 0)
        return status;
    in.seekg(std::max<std::streamoff>(0, nSize - kTail));
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t nEnd = tail.rfind('\r');
    if (nEnd == std::string::npos)
        return status;
    // What follows the last carriage return may be half written, so the line between the last two
    // is taken.
    const std::size_t nStart = tail.rfind('\r', nEnd - 1);
    const std::string line = tail.substr(nStart == std::string::npos ? 0 : nStart + 1,
                                         nEnd - (nStart == std::string::npos ? 0 : nStart + 1));
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, '|');)
        fields.push_back(field);
    if (fields.size() < 5)
        return status;
    status.bEnabled = fields[0].find("yes") != std::string::npos;
    status.nPeers = std::atoi(fields[1].c_str());
    status.bStartStopSync = fields[3].find("yes") != std::string::npos;
    status.bPlaying = fields[3].find("[playing]") != std::string::npos;
    status.dTempo = std::strtod(fields[4].c_str(), nullptr);
    // Text without a number in the tempo field parses as 0 and is not valid.
    status.bValid = status.dTempo > 0;
    return status;
}
