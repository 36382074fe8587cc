#include "net/HttpTrace.h"

#include <wx/base64.h>
#include <wx/datetime.h>
#include <wx/log.h>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const char hidden[] = "***";
// Shorter values are not replaced wherever they appear: a short user name
// would blank out ordinary words.
const size_t shortestLearnt = 6;
const char blanks[] = " \t\r\n";

using Learner = std::function<void(const std::string&)>;

// ASCII letters made small; the same length, so positions carry over.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Replaces text[begin, end) in both `text` and its small-letter copy.
void Hide(std::string& text, std::string& lower, size_t begin, size_t end)
{
    text.replace(begin, end - begin, hidden);
    lower.replace(begin, end - begin, hidden);
}

// "Authorization: Basic ***", "X-Access-Token: ***": a header line that
// carries credentials or a token keeps its name and scheme only.
std::string HideHeaderValue(const std::string& line, const Learner& learn, const Learner& learnBasic)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return line;
    const std::string name = Lower(Trimmed(line.substr(0, colon)));
    const bool authorization = name == "authorization" || name == "proxy-authorization";
    if (!authorization && name != "x-access-token")
        return line;
    std::string value = Trimmed(line.substr(colon + 1));
    std::string scheme;
    const size_t space = value.find_first_of(" \t");
    if (authorization && space != std::string::npos) {
        scheme = value.substr(0, space);
        value = Trimmed(value.substr(space));
        if (Lower(scheme) == "basic")
            learnBasic(value);
    }
    learn(value);
    return line.substr(0, colon + 1) + " " + (scheme.empty() ? std::string() : scheme + " ") + hidden;
}

// "access_token" : "VALUE" in a JSON answer; a value cut short by the end
// of the text is hidden to its end.
void HideJsonTokens(std::string& text, const Learner& learn)
{
    std::string lower = Lower(text);
    for (const std::string name : {"\"access_token\"", "\"refresh_token\""}) {
        for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
            size_t begin = lower.find_first_not_of(blanks, at + name.size());
            if (begin == std::string::npos || lower[begin] != ':')
                continue;
            begin = lower.find_first_not_of(blanks, begin + 1);
            if (begin == std::string::npos || lower[begin] != '"')
                continue;
            ++begin;
            const size_t end = std::min(text.find('"', begin), text.size());
            learn(text.substr(begin, end - begin));
            Hide(text, lower, begin, end);
        }
    }
}

// ?requestToken=VALUE and &access_token=VALUE in a URL or a form.
void HideTokenParameters(std::string& text, const Learner& learn)
{
    std::string lower = Lower(text);
    for (const std::string name : {"requesttoken=", "access_token="}) {
        for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
            if (at == 0 || std::strchr("?&;", lower[at - 1]) == nullptr)
                continue;
            const size_t begin = at + name.size();
            const size_t end = std::min(lower.find_first_of("&#; \t\r\n\"'<>", begin), lower.size());
            if (end == begin)
                continue;
            learn(text.substr(begin, end - begin));
            Hide(text, lower, begin, end);
        }
    }
}

// scheme://USER:PASSWORD@host
void HideUrlCredentials(std::string& text, const Learner& learn)
{
    std::string lower = Lower(text);
    for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 1)) {
        const size_t begin = at + 3;
        const size_t end = text.find_first_of("/?#@ \t\r\n\"'<>", begin);
        if (end == std::string::npos || text[end] != '@' || end == begin)
            continue;
        const std::string credentials = text.substr(begin, end - begin);
        learn(credentials);
        if (credentials.find(':') != std::string::npos)
            learn(credentials.substr(credentials.find(':') + 1));
        Hide(text, lower, begin, end);
    }
}

void ReplaceAll(std::string& text, const std::string& value)
{
    for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + sizeof hidden - 1))
        text.replace(at, value.size(), hidden);
}

std::string Indented(const std::string& text, const char* indent)
{
    std::string out;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += (line.empty() ? std::string() : indent + line) + "\n";
        begin = end + 1;
    }
    return out;
}

}  // namespace

std::shared_ptr<HttpTrace> HttpTrace::Open(const wxString& path, wxString& error)
{
    wxFile file;
    bool opened = false;
    errno = 0;
    int code = 0;
    if (!path.empty()) {
        wxLogNull quiet;  // the caller reports the failure in one line
        opened = file.Open(path, wxFile::write_append, wxS_IRUSR | wxS_IWUSR);
        code = errno;
    }
    if (!opened) {
        error = "cannot write the trace file " + path;
        if (code != 0)
            error << ": " << std::strerror(code);
        return nullptr;
    }
    std::shared_ptr<HttpTrace> trace(new HttpTrace(file.Detach()));
    const std::string first = "FolioHarvester trace, started " +
                              std::string(wxDateTime::Now().FormatISOCombined(' ').utf8_str()) + ", " +
                              curl_version() + "\n\n";
    trace->file.Write(first.data(), first.size());
    return trace;
}

HttpTrace::HttpTrace(int fd) : file(fd) {}

void HttpTrace::Write(unsigned long transfer, const std::string& heading, const std::string& text)
{
    char stamp[64];
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
    std::snprintf(stamp, sizeof stamp, "[+%.3fs] #%lu ", since.count(), transfer);
    const size_t end = text.find_last_not_of("\r\n");
    const std::string lines = end == std::string::npos ? std::string() : Indented(text.substr(0, end + 1), "    ");
    const std::string entry = Redact(stamp + heading + "\n" + lines + "\n");
    std::lock_guard<std::mutex> lock(mutex);
    file.Write(entry.data(), entry.size());
}

void HttpTrace::Learn(const std::string& secret)
{
    if (secret.size() < shortestLearnt || secret == hidden)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(learnt.begin(), learnt.end(), secret) == learnt.end())
        learnt.push_back(secret);
}

// The user and the password inside a Basic header's value.
void HttpTrace::LearnCredentials(const std::string& base64)
{
    const wxMemoryBuffer decoded = wxBase64Decode(base64.data(), base64.size(), wxBase64DecodeMode_Relaxed);
    if (decoded.GetDataLen() == 0)
        return;
    const std::string pair(static_cast<const char*>(decoded.GetData()), decoded.GetDataLen());
    const size_t colon = pair.find(':');
    if (colon == std::string::npos)
        return;
    Learn(pair.substr(0, colon));
    Learn(pair.substr(colon + 1));
}

std::string HttpTrace::Redact(const std::string& text)
{
    const Learner learn = [this](const std::string& secret) { Learn(secret); };
    const Learner learnBasic = [this](const std::string& value) { LearnCredentials(value); };
    std::string out;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(begin, end - begin);
        const bool newline = line.back() == '\n';
        if (newline)
            line.pop_back();
        out += HideHeaderValue(line, learn, learnBasic) + (newline ? "\n" : "");
        begin = end;
    }
    HideJsonTokens(out, learn);
    HideTokenParameters(out, learn);
    HideUrlCredentials(out, learn);
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& secret : learnt)
        ReplaceAll(out, secret);
    return out;
}
