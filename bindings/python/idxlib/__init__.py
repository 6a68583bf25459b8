"""idxlib for Python: named full-text indexes over folders, made, kept up to
date and searched through the indexing library's C interface (ctypes; no
compiler needed).

    import idxlib
    notes = idxlib.Index.create("Project notes", ["~/notes"], types=["*.md", "*.txt"])
    for result in idxlib.search("budget AND review"):
        print(result.score, result.hits, result.path)

Every operation runs on the calling thread and blocks until it is done,
except search(), whose results arrive while the search runs. Failures raise
idxlib.Error (or one of its kinds) carrying the library's CINDEXERR."""

import ctypes
import os
import queue
import threading

from . import _native
from ._native import decode, encode, lib

__all__ = ["Error", "Cancelled", "Busy", "BadRequest", "Damaged", "Index", "Progress", "Result",
           "Coverage", "indexes", "search", "which", "file_matches"]

# CINDEXERR values.
OK = 1
PARTIAL_MATCH = 2
NO_INDEX = 3
FAILED = 0
CANCELLED = -1
OUT_OF_MEMORY = -2
INDEX_BUSY = -3
BAD_REQUEST = -4
DAMAGED = -5
NO_INDEX_FILES = -6
WRITE_FAILED = -7

_MEANINGS = {
    FAILED: "refused or not run (a bad argument, an engine that did not start, ...)",
    CANCELLED: "stopped by a callback",
    OUT_OF_MEMORY: "the engine ran out of memory",
    INDEX_BUSY: "another update, rebuild or search holds the index",
    BAD_REQUEST: "the request does not parse",
    DAMAGED: "the index is damaged or of another version: rebuild it",
    NO_INDEX_FILES: "there is no index in the index folder",
    WRITE_FAILED: "the disk is full or a write failed",
}

# File-spec flag values.
_SUBFOLDERS = 1
_EXCLUDED = 2
_FOLDER_NAME = 8  # with _EXCLUDED: a pattern of folder names to leave out


class Error(Exception):
    """A failure of the library; `code` is its CINDEXERR."""

    def __init__(self, code, what):
        self.code = code
        super().__init__(f"{what}: {_MEANINGS.get(code, 'engine result %d' % code)} "
                         f"(CINDEXERR {code})")


class Cancelled(Error):
    """A progress callback asked to stop (CINDEXERR -1)."""


class Busy(Error):
    """Another process is updating, rebuilding or searching the index (-3)."""


class BadRequest(Error):
    """The request does not parse (-4)."""


class Damaged(Error):
    """The index is damaged, of another version, or has no files (-5, -6)."""


_KINDS = {CANCELLED: Cancelled, INDEX_BUSY: Busy, BAD_REQUEST: BadRequest, DAMAGED: Damaged,
          NO_INDEX_FILES: Damaged}


def _raise(code, what):
    raise _KINDS.get(code, Error)(code, what)


class Progress:
    """One report of a running job: `stage` (0 to 8, or a notice: 9 a
    location that cannot be reached, 12 a file that cannot be read, 13 a path
    or file over a limit), `percent`, `index` (short name), `file` and
    `folder` being read; for a search, `text` is the engine's status."""

    __slots__ = ("stage", "percent", "index", "file", "folder", "text")

    def __init__(self, stage=None, percent=None, index=None, file=None, folder=None, text=None):
        self.stage, self.percent, self.index = stage, percent, index
        self.file, self.folder, self.text = file, folder, text

    def __repr__(self):
        return (f"Progress(stage={self.stage}, percent={self.percent}, index={self.index!r}, "
                f"file={self.file!r}, folder={self.folder!r}, text={self.text!r})")


class Result:
    """One file found: `path`, `hits` (occurrences of the request), `score`
    (percent of the best file's hits)."""

    __slots__ = ("path", "hits", "score")

    def __init__(self, path, hits, score):
        self.path, self.hits, self.score = path, hits, score

    def __repr__(self):
        return f"Result(path={self.path!r}, hits={self.hits}, score={self.score})"


class Coverage:
    """The answer of which(): `coverage` is "outright", "partial" or "none";
    `indexes` the covering indexes."""

    __slots__ = ("coverage", "indexes")

    def __init__(self, coverage, found):
        self.coverage, self.indexes = coverage, found

    def __repr__(self):
        return f"Coverage({self.coverage!r}, {self.indexes!r})"


class _Handle:
    """One index handle with callbacks that report to `progress` (a callable
    taking a Progress and returning False to stop) and deliver found files to
    `found`. The first exception a callback raises stops the job and is
    raised again by check()."""

    def __init__(self, progress=None, found=None, stop=None):
        self._progress, self._found, self._stop = progress, found, stop
        self.error = None
        self.handle = lib.INDEX_New()
        if not self.handle:
            raise MemoryError("idxlib: no memory for an index handle")
        if not lib.INDEX_IsValid(self.handle):
            lib.INDEX_Delete(self.handle)
            raise Error(FAILED, "the engine libdtsdll cannot be loaded beside libidxlib")
        # Kept on the object: ctypes frees a callback that nothing holds.
        self._callbacks = (_native.INDEX_PROGRESS(self._on_index), _native.SEARCH_PROGRESS(self._on_search),
                           _native.FILE_FOUND(self._on_found), _native.IDLE(self._on_idle))
        lib.INDEX_SetCallbacks(self.handle, self._callbacks[0], None, self._callbacks[1], None,
                               self._callbacks[2], None, self._callbacks[3], None)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        lib.INDEX_Delete(self.handle)
        self.handle = None

    def _go_on(self, call):
        if self.error is not None or (self._stop is not None and self._stop.is_set()):
            return 0
        try:
            return 0 if call() is False else 1
        except BaseException as error:  # handed back to the caller by check()
            self.error = error
            return 0

    def _on_index(self, data, _):
        if self._progress is None:
            return self._go_on(lambda: True)
        d = data.contents
        return self._go_on(lambda: self._progress(
            Progress(d.stage, d.percentDone, decode(d.indexName), decode(d.fileName),
                     decode(d.fileLocation))))

    def _on_search(self, data, _):
        if self._progress is None:
            return self._go_on(lambda: True)
        d = data.contents
        return self._go_on(lambda: self._progress(Progress(text=decode(d.searchText))))

    def _on_found(self, data, _):
        if self._found is None:
            return self._go_on(lambda: True)
        path, hits = decode(data.contents.filePath), data.contents.fileValue
        return self._go_on(lambda: self._found(path, hits))

    def _on_idle(self, _):
        return self._go_on(lambda: True)

    def check(self, result, what):
        """Raises what stopped the job, else an Error for a failed result."""
        if self.error is not None:
            raise self.error
        if result < OK:
            _raise(result, what)
        return result


def _definition():
    definition = lib.INDEXDEF_New()
    if not definition:
        raise MemoryError("idxlib: no memory for a definition")
    return definition


class Index:
    """One registered index: `name` (the short name), `description`,
    `index_dir`, `locations` [(folder, with_subfolders)], `types`,
    `excluded_types`, `excluded_folders` (folder name patterns left out) and
    `sensitivity` (2: case, 1: accents)."""

    def __init__(self, definition):
        self.name = decode(lib.INDEXDEF_GetShortIndexName(definition))
        self.description = decode(lib.INDEXDEF_GetIndexDescription(definition))
        self.index_dir = decode(lib.INDEXDEF_GetIndexDir(definition))
        self.sensitivity = lib.INDEXDEF_GetSensitivity(definition)
        locations = _native.file_specs(lib.INDEXDEF_GetFileLocationSet(definition))
        self.locations = [(path, bool(flags & _SUBFOLDERS)) for path, flags in locations
                          if not flags & _EXCLUDED]
        types = _native.file_specs(lib.INDEXDEF_GetFileTypeSet(definition))
        self.types = [spec for spec, flags in types if not flags & _EXCLUDED]
        self.excluded_types = [spec for spec, flags in types
                               if flags & _EXCLUDED and not flags & _FOLDER_NAME]
        self.excluded_folders = [spec for spec, flags in types
                                 if flags & _EXCLUDED and flags & _FOLDER_NAME]

    def __repr__(self):
        return f"Index({self.name!r}, {self.description!r})"

    def __eq__(self, other):
        return isinstance(other, Index) and other.name == self.name

    def __hash__(self):
        return hash(self.name)

    @classmethod
    def create(cls, description, locations, types=None, exclude=None, subfolders=True,
               case_sensitive=False, accent_sensitive=False, index_location=None, progress=None):
        """Makes and builds a new index over the folders `locations` (each
        must exist), of the file patterns `types` (all files when None).
        `exclude`: folder name patterns (`.git`, `node_*`) whose folders,
        at any depth below a location, are left out. `progress`
        is called with each Progress; returning False stops the build (and
        nothing is kept: Cancelled)."""
        if isinstance(locations, (str, bytes, os.PathLike)):
            locations = [locations]
        folders = [os.path.abspath(os.path.expanduser(os.fspath(folder))) for folder in locations]
        if not folders:
            raise ValueError("idxlib: give at least one folder to index")
        for folder in folders:
            if not os.path.isdir(folder):
                raise FileNotFoundError(f"idxlib: the folder {folder!r} does not exist")
        definition = _definition()
        try:
            if not lib.INDEXDEF_SetUp(definition, encode(description),
                                      None if index_location is None else encode(index_location)):
                raise ValueError(f"idxlib: no index can be described as {description!r}")
            name = lib.INDEXDEF_GetShortIndexName(definition)
            if _registered(name):
                raise ValueError(f"idxlib: an index with the short name {decode(name)} exists")
            for pattern in types or ["*.*"]:
                if not lib.INDEXDEF_AddFileType(definition, encode(pattern), 0):
                    raise ValueError(f"idxlib: the pattern {pattern!r} cannot be stored")
            for pattern in exclude or []:
                if not lib.INDEXDEF_AddFileType(definition, encode(pattern),
                                                _EXCLUDED | _FOLDER_NAME):
                    raise ValueError(f"idxlib: the folder pattern {pattern!r} cannot be stored")
            for folder in folders:
                if not lib.INDEXDEF_AddFileLocation(definition, encode(folder),
                                                    _SUBFOLDERS if subfolders else 0):
                    raise ValueError(f"idxlib: the folder {folder!r} cannot be stored")
            lib.INDEXDEF_SetOptions(definition, (2 if case_sensitive else 0) |
                                    (1 if accent_sensitive else 0), 1)
            with _Handle(progress) as handle:
                handle.check(lib.INDEX_CreateIndexFile(handle.handle, definition),
                             f"create of {description!r}")
            return cls(definition)
        finally:
            lib.INDEXDEF_Delete(definition)

    def _job(self, job, what, progress):
        definition = _definition()
        try:
            if not lib.INDEXDEF_Reg_ReadDefinition(definition, encode(self.name)):
                raise Error(FAILED, f"the definition of index {self.name} cannot be read")
            with _Handle(progress) as handle:
                handle.check(job(handle.handle, definition), f"{what} of index {self.name}")
        finally:
            lib.INDEXDEF_Delete(definition)

    def update(self, progress=None):
        """Reads new and changed files and drops deleted ones. A stop keeps
        what was finished (Cancelled)."""
        self._job(lib.INDEX_UpdateIndexFile, "update", progress)

    def rebuild(self, progress=None):
        """Builds the index anew beside the old one, which it then replaces."""
        self._job(lib.INDEX_RebuildIndexFile, "rebuild", progress)

    def delete(self):
        """Deletes the index, its files and its definition."""
        with _Handle() as handle:
            handle.check(lib.INDEX_DeleteIndexFile(handle.handle, encode(self.name)),
                         f"delete of index {self.name}")

    def search(self, request, types=None, within=None, progress=None):
        """search() over this index alone."""
        return search(request, indexes=[self], types=types, within=within, progress=progress)


def _registered(short_name):
    definition = _definition()
    try:
        return bool(lib.INDEXDEF_Reg_ReadDefinition(definition, short_name))
    finally:
        lib.INDEXDEF_Delete(definition)


def indexes():
    """Every registered index that can be read, in registry order (an entry
    that cannot be read hides no other)."""
    found = []
    definition = _definition()
    try:
        position = 0
        while True:
            read = lib.INDEXDEF_Reg_ReadDefinitionAt(definition, position)
            if read == 0:
                return found
            if read == 1:
                found.append(Index(definition))
            position += 1
    finally:
        lib.INDEXDEF_Delete(definition)


def _spec_text(items, flags):
    """A file-spec text of `items`, each taken whole."""
    definition = _definition()
    try:
        for item in items:
            if not lib.INDEXDEF_AddFileType(definition, encode(item), flags):
                raise ValueError(f"idxlib: {item!r} cannot be passed to a search")
        return lib.INDEXDEF_GetFileTypeSet(definition) or b""
    finally:
        lib.INDEXDEF_Delete(definition)


def search(request, indexes=None, types=None, within=None, progress=None):
    """Searches for `request` (words, "phrases", AND, OR, NOT, parentheses,
    the wildcards * and ?) and yields a Result for each file found, best
    first, as they arrive. `indexes`: Index objects or short names (None:
    every index; an empty list: no index, the files under `within` are read
    directly); `types`: file patterns; `within`: folders (with their
    subfolders). Closing the generator early stops the search."""
    if isinstance(within, (str, bytes, os.PathLike)):
        within = [within]
    if isinstance(types, (str, bytes)):
        types = [types]
    if indexes is None:
        names = [index.name for index in globals()["indexes"]()]
        if not names:
            raise Error(FAILED, "there are no indexes to search")
    else:
        names = [index.name if isinstance(index, Index) else str(index) for index in indexes]
        if not names and not within:
            raise ValueError("idxlib: a search without an index needs folders (within)")
    folders = [os.path.abspath(os.path.expanduser(os.fspath(folder))) for folder in within or []]
    restricted = bool(types) or bool(folders) or not names
    type_set = _spec_text(types or [], 0) if restricted else None
    location_set = _spec_text(folders, _SUBFOLDERS) if restricted else None
    index_names = ";".join(names).encode("ascii") if names else None
    return _Search(encode(request), index_names, type_set, location_set, progress).results()


class _Search:
    """One search on a thread of its own, its found files handed over
    through a queue as the engine reports them."""

    _END = object()

    def __init__(self, request, index_names, type_set, location_set, progress):
        self._arguments = (request, index_names, type_set, location_set)
        self._progress = progress
        self._found = queue.Queue(maxsize=256)
        self._stop = threading.Event()

    def _put(self, item):
        while not self._stop.is_set():
            try:
                self._found.put(item, timeout=0.1)
                return True
            except queue.Full:
                continue
        return False

    def _run(self):
        outcome = None
        try:
            with _Handle(self._progress, lambda path, hits: self._put((path, hits)),
                         self._stop) as handle:
                request, names, type_set, location_set = self._arguments
                result = lib.INDEX_TextSearchWithin(handle.handle, request, 0, names, type_set,
                                                    location_set, None, None)
                if not self._stop.is_set():
                    handle.check(result, f"search for {request.decode('utf-8', 'replace')!r}")
        except BaseException as error:
            outcome = error
        self._put(outcome if outcome is not None else self._END)

    def results(self):
        worker = threading.Thread(target=self._run, name="idxlib search", daemon=True)
        worker.start()
        best = None
        try:
            while True:
                item = self._found.get()
                if item is self._END:
                    return
                if isinstance(item, BaseException):
                    raise item
                path, hits = item
                best = best or max(hits, 1)
                yield Result(path, hits, hits * 100 // best)
        finally:
            self._stop.set()
            worker.join()


def which(path):
    """The indexes whose definitions cover a file or folder (a folder with
    all its subfolders), from the definitions alone."""
    path = os.path.abspath(os.path.expanduser(os.fspath(path)))
    if os.path.isdir(path):
        names, folders = _spec_text(["*"], 0), _spec_text([path], _SUBFOLDERS)
    else:
        names = _spec_text([os.path.basename(path)], 0)
        folders = _spec_text([os.path.dirname(path)], 0)
    size = 65536
    answer = ctypes.create_string_buffer(size)
    with _Handle() as handle:
        result = lib.INDEX_FindIndexByFileInfo(handle.handle, names, folders, answer, size)
    kinds = {OK: "outright", PARTIAL_MATCH: "partial", NO_INDEX: "none"}
    if result not in kinds:
        _raise(result, f"lookup of {path!r}")
    covering = set(name for name, _ in _native.file_specs(answer.value))
    return Coverage(kinds[result], [index for index in indexes() if index.name in covering])


def file_matches(path, request, sensitivity=1):
    """The text of the file at `path` as the engine reads it for an index
    (whatever its format) and the places where `request` matches in it:
    (text, [(start, end), ...]) with character offsets into text. Words are
    compared as in an index of `sensitivity` (an Index's sensitivity; 1:
    case-insensitive, accent-sensitive)."""
    taken = {}

    def receive(text, length, places, count, _):
        raw = ctypes.string_at(text, length)
        taken["text"] = raw
        taken["places"] = [(places[i].start, places[i].end) for i in range(count)]

    callback = _native.FILE_MATCH(receive)
    with _Handle() as handle:
        handle.check(lib.INDEX_GetFileMatches(handle.handle, encode(os.fspath(path)), encode(request),
                                              sensitivity, callback, None),
                     f"reading {os.fspath(path)!r}")
    raw = taken["text"]
    # Byte offsets of the UTF-8 text become character offsets.
    text = raw.decode("utf-8", "replace")
    places = [(len(raw[:start].decode("utf-8", "replace")), len(raw[:end].decode("utf-8", "replace")))
              for start, end in taken["places"]]
    return text, places
