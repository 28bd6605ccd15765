#include "WizardPageHost.h"

#include "BoundedText.h"

void WizardPageHost::SetChosenFile(const char* path, const char* name) {
    static_assert(kFileNameChars < sizeof m_fileName);
    // Never cut: the file page's buffer is MAX_PATH, as large as this one.
    (void)CopyText(m_filePath, sizeof m_filePath, path);
    // Only the first 31 characters of the name are kept.
    CopyTextCut(m_fileName, kFileNameChars + 1, name);
}

void WizardPageHost::SetTextFile(const char* path) {
    static_assert(kTextFileChars < sizeof m_textFile);
    // Only the first 255 characters of the path are kept.
    CopyTextCut(m_textFile, kTextFileChars + 1, path);
}

void WizardPageHost::SetFrameControl(int id, bool enabled) {
    SendMessageA(m_frame, enabled ? WZ_ENABLE_CONTROL : WZ_DISABLE_CONTROL, static_cast<WPARAM>(id),
                 0);
}
