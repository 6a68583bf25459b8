/* Module resources: string tables and dialog templates. On POSIX a module
 * registers the tables that the resource compiler step made from its
 * resource script under its instance handle, once, at load time; the tables
 * stay the module's static data and are never copied. Thread-safe. */
#ifndef WIN32_RESOURCES_H_
#define WIN32_RESOURCES_H_

#include "win32/types.h"

/* Window styles that resource scripts use. */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_GROUPBOX 0x00000007L

typedef struct W32_STRING_RESOURCE {
  UINT id;
  const char* text;
} W32_STRING_RESOURCE;

/* One control of a dialog template. class_name is "STATIC" or "BUTTON". */
typedef struct W32_DIALOG_ITEM {
  const char* class_name;
  const char* text;
  int id; /* -1: no ID */
  DWORD style;
  SHORT x, y, cx, cy;
} W32_DIALOG_ITEM;

typedef struct W32_DIALOG_RESOURCE {
  UINT id;
  WORD language;
  DWORD style;
  SHORT x, y, cx, cy;
  const char* caption;
  const char* font_name;
  WORD font_points;
  const W32_DIALOG_ITEM* items;
  UINT item_count;
} W32_DIALOG_RESOURCE;

typedef struct W32_MODULE_RESOURCES {
  const W32_STRING_RESOURCE* strings; /* sorted by id */
  UINT string_count;
  const W32_DIALOG_RESOURCE* dialogs;
  UINT dialog_count;
} W32_MODULE_RESOURCES;

W32_BEGIN_DECLS

/* Copies the string `id` of instance into buffer (size characters, null
 * included), cut to fit; returns the characters copied. 0 and an empty
 * buffer when the string is missing. */
W32_API int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

/* POSIX only: makes resources the resources of instance. The tables must
 * outlive every use (they are static data of the module). Non-zero on
 * success. */
W32_API BOOL W32_RegisterModuleResources(HINSTANCE instance, const W32_MODULE_RESOURCES* resources);
/* POSIX only: the dialog template named by an ID (MAKEINTRESOURCEA) in the
 * resources of instance, or null. */
W32_API const W32_DIALOG_RESOURCE* W32_FindDialogResource(HINSTANCE instance, LPCSTR name);

W32_END_DECLS

#endif /* WIN32_RESOURCES_H_ */
