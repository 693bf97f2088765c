// Identifiers of QuelmPair's resources, shared by the resource script and the code. Plain macros, because
// the resource compiler reads this file too.
#pragma once

// Dialog templates.
#define IDD_MAIN_WINDOW 102
#define IDD_WRITE_PAGE 132
#define IDD_MOUSE_PAIR_PAGE 142
#define IDD_MULTI_WRITE_PAGE 143
#define IDD_MESSAGE 144
#define IDD_KEYBOARD_PAIR_PAGE 145

// The program's icon.
#define IDI_QUELMPAIR 128

// Pictures, resource type "PNG". A state picture set is named by its surface and the state each picture
// shows.
#define IDP_WINDOW_PRESSED 129
#define IDP_WINDOW_NORMAL 130
#define IDP_WINDOW_HOVER 131
#define IDP_WRITE_PAGE_DISABLED 133
#define IDP_WRITE_PAGE_PRESSED 134
#define IDP_WRITE_PAGE_NORMAL 135
#define IDP_WRITE_PAGE_HOVER 136
#define IDP_PAIR_PAGE_DISABLED 143
#define IDP_PAIR_PAGE_PRESSED 144
#define IDP_PAIR_PAGE_NORMAL 145
#define IDP_PAIR_PAGE_HOVER 146
#define IDP_LIST_TICK 147
#define IDP_STATUS_RECEIVER_READY 148
#define IDP_STATUS_KEYBOARD_READY 149
#define IDP_STATUS_MOUSE_READY 150
#define IDP_STATUS_NO_RECEIVER 151
// Message faces: the face picture, then the buttons' hover and pressed pictures of the same message.
#define IDP_SUCCESS_PRESSED 153
#define IDP_SUCCESS_HOVER 154
#define IDP_SUCCESS_FACE 155
#define IDP_SEVERAL_RECEIVERS_PRESSED 156
#define IDP_SEVERAL_RECEIVERS_HOVER 157
#define IDP_SEVERAL_RECEIVERS_FACE 158
#define IDP_MULTI_WRITE_UNSUPPORTED_PRESSED 159
#define IDP_MULTI_WRITE_UNSUPPORTED_HOVER 160
#define IDP_MULTI_WRITE_UNSUPPORTED_FACE 161
#define IDP_CHOOSE_MODEL_PRESSED 162
#define IDP_CHOOSE_MODEL_HOVER 163
#define IDP_CHOOSE_MODEL_FACE 164
#define IDP_MODEL_UNSUPPORTED_PRESSED 165
#define IDP_MODEL_UNSUPPORTED_HOVER 166
#define IDP_MODEL_UNSUPPORTED_FACE 167
#define IDP_WRITE_ERROR_HOVER 168
#define IDP_WRITE_ERROR_FACE 169
#define IDP_WRITE_ERROR_PRESSED 170
