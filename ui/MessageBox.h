// Modal message boxes over the main window, captioned with the application title: the toolkit's
// QMessageBox, or the presenter a test installs in its place. Each kind is one of the program's
// conventions: a question acts only on its first answer; a warning tells of a file that could not
// be opened, an error of a file that could not be saved or a device that could not be had.
//
// User-interface thread only.
#pragma once

#include <string>

class QWidget;

enum class EBoxKind { Information, Warning, Error, Question, QuestionWithCancel };
enum class EAnswer { Ok, Yes, No, Cancel };

// What a question's two answers say in place of Yes and No ("Save" and "Discard"), with their
// access keys, so that each reads as what it does. Null for the toolkit's own words.
struct AnswerLabels {
    const char* pszYes = nullptr;
    const char* pszNo = nullptr;
};

// Ok for a box that tells; for a question Yes, No, or Cancel (the third button, Escape, the
// close box).
EAnswer ShowMessageBox(QWidget* pParent, const std::string& strText, EBoxKind kind,
                       const AnswerLabels& labels = {});

// Who puts the boxes to the user. The program installs none; one installed takes every box until
// the one before is put back.
class IMessageBoxPresenter {
public:
    virtual EAnswer Show(QWidget* pParent, const std::string& strText, EBoxKind kind,
                         const AnswerLabels& labels) = 0;

protected:
    ~IMessageBoxPresenter() = default;
};

// Makes pPresenter show the boxes (null: the toolkit) and returns the one that showed them.
IMessageBoxPresenter* SetMessageBoxPresenter(IMessageBoxPresenter* pPresenter);
