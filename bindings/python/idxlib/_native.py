"""The C interface of libidxlib as ctypes sees it: the library loaded once,
the flat functions with their argument and result types, and the callback
records. Internal to the idxlib package."""

import ctypes
import os

c_char_p = ctypes.c_char_p
c_int = ctypes.c_int
c_long = ctypes.c_long
c_uint = ctypes.c_uint
c_void_p = ctypes.c_void_p
c_int32 = ctypes.c_int32
c_uint32 = ctypes.c_uint32


class IndexProgressData(ctypes.Structure):
    """_CINDEX_IPROGRESS_CBDATA."""

    _fields_ = [
        ("cancelRequested", c_int32),
        ("indexName", c_char_p),
        ("indexDescription", c_char_p),
        ("stage", c_int32),
        ("engineValue1", c_int32),
        ("engineValue2", c_int32),
        ("engineValue3", c_int32),
        ("engineValue4", c_int32),
        ("percentDone", c_uint32),
        ("fileName", c_char_p),
        ("fileLocation", c_char_p),
        ("fileTypeName", c_char_p),
        ("engineValue5", c_int32),
        ("engineValue6", c_int32),
        ("wordCount", c_uint32),
        ("filePercentDone", c_int32),
        ("diskSpaceAvailable", c_uint32),
        ("elapsedSeconds", c_uint32),
    ]


class SearchProgressData(ctypes.Structure):
    """_CINDEX_SPROGRESS_CBDATA."""

    _fields_ = [("searchFlag", c_int32), ("searchText", c_char_p)]


class FileFoundData(ctypes.Structure):
    """_CINDEX_SFILEFOUND_CBDATA."""

    _fields_ = [("filePath", c_char_p), ("fileValue", c_int32)]


class MatchPlace(ctypes.Structure):
    """CINDEX_MATCHPLACE."""

    _fields_ = [("start", c_uint32), ("end", c_uint32)]


INDEX_PROGRESS = ctypes.CFUNCTYPE(c_int, ctypes.POINTER(IndexProgressData), c_void_p)
SEARCH_PROGRESS = ctypes.CFUNCTYPE(c_int, ctypes.POINTER(SearchProgressData), c_void_p)
FILE_FOUND = ctypes.CFUNCTYPE(c_int, ctypes.POINTER(FileFoundData), c_void_p)
IDLE = ctypes.CFUNCTYPE(c_int, c_void_p)
FILE_MATCH = ctypes.CFUNCTYPE(None, ctypes.POINTER(ctypes.c_char), c_uint32,
                              ctypes.POINTER(MatchPlace), c_uint32, c_void_p)

_PROTOTYPES = {
    "INDEX_New": (c_void_p, []),
    "INDEX_Delete": (None, [c_void_p]),
    "INDEX_IsValid": (c_int, [c_void_p]),
    "INDEX_SetCallbacks": (c_int, [c_void_p, INDEX_PROGRESS, c_void_p, SEARCH_PROGRESS, c_void_p,
                                   FILE_FOUND, c_void_p, IDLE, c_void_p]),
    "INDEX_TextSearchWithin": (c_int, [c_void_p, c_char_p, c_long, c_char_p, c_char_p, c_char_p,
                                       ctypes.POINTER(c_long), ctypes.POINTER(c_long)]),
    "INDEX_GetStaleFileCount": (c_long, [c_void_p]),
    "INDEX_GetFileMatches": (c_int, [c_void_p, c_char_p, c_char_p, c_long, FILE_MATCH, c_void_p]),
    "INDEX_CreateIndexFile": (c_int, [c_void_p, c_void_p]),
    "INDEX_UpdateIndexFile": (c_int, [c_void_p, c_void_p]),
    "INDEX_RebuildIndexFile": (c_int, [c_void_p, c_void_p]),
    "INDEX_DeleteIndexFile": (c_int, [c_void_p, c_char_p]),
    "INDEX_FindIndexByFileInfo": (c_int, [c_void_p, c_char_p, c_char_p, c_char_p, c_uint]),
    "INDEXDEF_New": (c_void_p, []),
    "INDEXDEF_Delete": (None, [c_void_p]),
    "INDEXDEF_Reg_ReadDefinition": (c_int, [c_void_p, c_char_p]),
    "INDEXDEF_Reg_ReadDefinitionAt": (c_int, [c_void_p, c_uint]),
    "INDEXDEF_GetIndexDescription": (c_char_p, [c_void_p]),
    "INDEXDEF_SetUp": (c_int, [c_void_p, c_char_p, c_char_p]),
    "INDEXDEF_AddFileType": (c_int, [c_void_p, c_char_p, c_uint]),
    "INDEXDEF_AddFileLocation": (c_int, [c_void_p, c_char_p, c_uint]),
    "INDEXDEF_SetOptions": (c_int, [c_void_p, c_int, c_int]),
    "INDEXDEF_GetShortIndexName": (c_char_p, [c_void_p]),
    "INDEXDEF_GetIndexDir": (c_char_p, [c_void_p]),
    "INDEXDEF_GetFileTypeSet": (c_char_p, [c_void_p]),
    "INDEXDEF_GetFileLocationSet": (c_char_p, [c_void_p]),
    "INDEXDEF_GetSensitivity": (c_int, [c_void_p]),
    "IDXUTIL_EnumFileSpecs": (c_uint, [c_char_p, ctypes.POINTER(c_uint), c_char_p, c_uint,
                                       ctypes.POINTER(c_uint)]),
}

_LIBRARY_NAME = "idxlib.dll" if os.name == "nt" else "libidxlib.so"


def _candidates():
    """Where the library is looked for: beside the package when it was
    installed with it, then the system's usual library path."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        from . import _installed  # written by cmake --install
        yield os.path.normpath(os.path.join(here, _installed.LIBRARY_DIR, _LIBRARY_NAME))
    except ImportError:
        pass
    yield os.path.join(here, _LIBRARY_NAME)
    yield _LIBRARY_NAME


def _load():
    tried = []
    for candidate in _candidates():
        if os.path.sep in candidate and not os.path.exists(candidate):
            continue
        try:
            library = ctypes.CDLL(candidate)
        except OSError as error:
            tried.append(f"{candidate}: {error}")
            continue
        for name, (result, arguments) in _PROTOTYPES.items():
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
        return library
    raise ImportError("idxlib: the library libidxlib cannot be loaded (" + "; ".join(tried) +
                      "); install it, or put its folder on the library path")


lib = _load()


def encode(text):
    """A path or text as the library takes it: UTF-8 bytes (POSIX file
    names that are not UTF-8 come back as they were through surrogates)."""
    if isinstance(text, bytes):
        return text
    return os.fsencode(text) if os.name != "nt" else text.encode("utf-8")


def decode(raw):
    if raw is None:
        return None
    return os.fsdecode(raw) if os.name != "nt" else raw.decode("utf-8", "replace")


def file_specs(spec_set):
    """The specs of a file-spec text, each as (text, flags)."""
    specs = []
    cursor = c_uint(0)
    size = 256
    while True:
        buffer = ctypes.create_string_buffer(size)
        flags = c_uint(0)
        needed = lib.IDXUTIL_EnumFileSpecs(spec_set, ctypes.byref(cursor), buffer, size,
                                           ctypes.byref(flags))
        if needed == 0:
            return specs
        if needed > size:
            size = needed
            continue
        specs.append((decode(buffer.value), flags.value))
