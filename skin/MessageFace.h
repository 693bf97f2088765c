// The six messages of the picture message box. Each is a triple of 280 x 145 pictures showing the same
// message with its OK label and close glyph in three states: the face (also the buttons' normal look),
// the buttons' hover look and their pressed look. Portable: the ids are plain numbers.
#pragma once

#include "skin/SkinResources.h"

struct MessageFace {
    int faceImageId;
    int hoverImageId;
    int pressedImageId;

    // A write succeeded (the message box's default).
    static const MessageFace writeSucceeded;
    // More than one receiver is attached.
    static const MessageFace severalReceivers;
    // The receiver cannot take a write of a group of models.
    static const MessageFace multiWriteUnsupported;
    // No model was chosen.
    static const MessageFace noModelChosen;
    // The receiver does not support the chosen model.
    static const MessageFace modelUnsupported;
    // The write failed.
    static const MessageFace writeFailed;
};

inline constexpr MessageFace MessageFace::writeSucceeded{IDP_SUCCESS_FACE, IDP_SUCCESS_HOVER, IDP_SUCCESS_PRESSED};
inline constexpr MessageFace MessageFace::severalReceivers{IDP_SEVERAL_RECEIVERS_FACE, IDP_SEVERAL_RECEIVERS_HOVER,
                                                           IDP_SEVERAL_RECEIVERS_PRESSED};
inline constexpr MessageFace MessageFace::multiWriteUnsupported{
    IDP_MULTI_WRITE_UNSUPPORTED_FACE, IDP_MULTI_WRITE_UNSUPPORTED_HOVER, IDP_MULTI_WRITE_UNSUPPORTED_PRESSED};
inline constexpr MessageFace MessageFace::noModelChosen{IDP_CHOOSE_MODEL_FACE, IDP_CHOOSE_MODEL_HOVER,
                                                        IDP_CHOOSE_MODEL_PRESSED};
inline constexpr MessageFace MessageFace::modelUnsupported{IDP_MODEL_UNSUPPORTED_FACE, IDP_MODEL_UNSUPPORTED_HOVER,
                                                           IDP_MODEL_UNSUPPORTED_PRESSED};
// Its pressed picture has the highest id of the three, unlike the other five.
inline constexpr MessageFace MessageFace::writeFailed{IDP_WRITE_ERROR_FACE, IDP_WRITE_ERROR_HOVER,
                                                      IDP_WRITE_ERROR_PRESSED};

struct FacePosition {
    int x = 0, y = 0;
};

// The message box's top-left corner: its face centred in the full-screen client area (the screen less
// the taskbar and a caption bar), rounded toward zero.
constexpr FacePosition MessageFacePosition(int fullWidth, int fullHeight, int faceWidth, int faceHeight) {
    return {(fullWidth - faceWidth) / 2, (fullHeight - faceHeight) / 2};
}
