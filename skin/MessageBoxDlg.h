// The program's message box: one of six fixed messages (MessageFace) as a small modal picture window with
// a close button at the top right and an OK button at the bottom right. The message, its icon and the
// buttons' labels are in the pictures; the box draws no text.
//
// Callers construct it, set the face, run it modally over the application's main window and let it go.
// The result carries nothing: the buttons close it as a window close (IDCANCEL), Enter and Escape end it
// with IDOK and IDCANCEL.
#pragma once

#include "framework/Dialog.h"
#include "skin/BitmapBtn.h"
#include "skin/MessageFace.h"
#include "skin/SkinLayout.h"
#include "skin/SkinPicture.h"
#include "skin/StatePictureSet.h"

class CMessageBoxDlg : public Dialog {
public:
    // Without a parent the application's main window owns the box.
    explicit CMessageBoxDlg(HWND parent = nullptr);
    ~CMessageBoxDlg() override;

    void SetFace(const MessageFace& face) {
        faceImageId = face.faceImageId;
        hoverImageId = face.hoverImageId;
        pressedImageId = face.pressedImageId;
    }

    // Where the buttons sit, in the face's pixels; each crops its images from the same place.
    static constexpr RECT closeButtonRect = SkinLayout::FaceCloseButton;
    static constexpr RECT okButtonRect = SkinLayout::FaceOkButton;

    int faceImageId = MessageFace::writeSucceeded.faceImageId;
    int hoverImageId = MessageFace::writeSucceeded.hoverImageId;
    int pressedImageId = MessageFace::writeSucceeded.pressedImageId;

    HWND CloseButtonHandle() const { return closeButton.Handle(); }
    HWND OkButtonHandle() const { return okButton.Handle(); }

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Loaded at every showing, kept until the next one or the box goes. Declared before the buttons, which
    // go first. The face is also the buttons' disabled look.
    StatePictureSet faces;
    CBitmapBtn closeButton, okButton;
};
