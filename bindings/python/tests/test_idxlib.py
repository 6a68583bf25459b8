"""The Python package end to end with the real engine: each test in a
registry store and data folder of its own."""

import gzip
import os
import subprocess

import pytest

import idxlib


@pytest.fixture()
def world(tmp_path, monkeypatch):
    monkeypatch.setenv("IDXLIB_REGISTRY", str(tmp_path / "registry.db"))
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path / "data"))
    # A base directory of its own: the default one beside the library is
    # shared by every test of the build tree, and an index of the same
    # description elsewhere would have the same folder there.
    if os.path.exists(os.environ.get("IDX_BINARY", "")):
        subprocess.run([os.environ["IDX_BINARY"], "basedir", str(tmp_path / "base")],
                       check=True, stdout=subprocess.DEVNULL)
    docs = tmp_path / "docs"
    (docs / "sub").mkdir(parents=True)
    (docs / "a.txt").write_text("the walrus and the carpenter\nwalrus again\n")
    (docs / "sub" / "b.html").write_text("<p>a <b>walrus</b> &amp; a seal</p>\n")
    (docs / "sub" / "c.md").write_text("only a seal\n")
    with gzip.open(docs / "d.txt.gz", "wt") as packed:
        packed.write("walrus\n")
    return docs


def found(results):
    return {os.path.basename(r.path): r.hits for r in results}


def test_an_index_is_made_searched_updated_rebuilt_and_deleted(world):
    reports = []
    index = idxlib.Index.create("Notes", [world], progress=reports.append)
    assert reports and all(isinstance(r, idxlib.Progress) for r in reports)
    assert [i.name for i in idxlib.indexes()] == [index.name]
    assert index.description == "Notes"
    assert index.locations == [(str(world), True)]
    assert index.types == ["*.*"]

    results = list(index.search("walrus"))
    assert found(results) == {"a.txt": 2, "b.html": 1, "d.txt.gz": 1}
    assert results[0].path == str(world / "a.txt")
    assert [r.score for r in results] == [100, 50, 50]
    assert found(idxlib.search("walrus AND seal")) == {"b.html": 2}
    assert found(idxlib.search("seal", types=["*.md"])) == {"c.md": 1}
    assert found(idxlib.search("walrus", within=[world / "sub"])) == {"b.html": 1}

    (world / "sub" / "c.md").write_text("a walrus now\n")
    (world / "a.txt").unlink()
    index.update()
    assert found(index.search("walrus")) == {"b.html": 1, "c.md": 1, "d.txt.gz": 1}
    index.rebuild()
    assert found(index.search("walrus")) == {"b.html": 1, "c.md": 1, "d.txt.gz": 1}

    index.delete()
    assert idxlib.indexes() == []
    with pytest.raises(idxlib.Error):
        index.update()


def test_a_search_without_an_index_finds_what_the_index_finds(world):
    index = idxlib.Index.create("Notes", [world])
    for request in ["walrus", "seal OR carpenter", '"walrus and"', "wal*", "walrus NOT seal"]:
        indexed = [(r.path, r.hits) for r in index.search(request, within=world)]
        direct = [(r.path, r.hits) for r in idxlib.search(request, indexes=[], within=world)]
        assert sorted(direct) == sorted(indexed), request


def test_create_options_and_refusals(world, tmp_path):
    index = idxlib.Index.create("Strict", [world / "sub"], types=["*.html"], subfolders=False,
                                case_sensitive=True)
    assert index.sensitivity == 2
    assert index.locations == [(str(world / "sub"), False)]
    assert found(index.search("walrus")) == {"b.html": 1}
    assert found(index.search("WALRUS")) == {}
    with pytest.raises(ValueError):
        idxlib.Index.create("Strict", [world])  # the same short name
    with pytest.raises(FileNotFoundError):
        idxlib.Index.create("Nowhere", [tmp_path / "missing"])


def test_excluded_folders_are_left_out_at_any_depth(world):
    (world / "sub" / ".git").mkdir()
    (world / "sub" / ".git" / "x.txt").write_text("walrus in a left-out folder\n")
    (world / "node_modules" / "deep").mkdir(parents=True)
    (world / "node_modules" / "deep" / "y.txt").write_text("walrus\n")
    index = idxlib.Index.create("Notes", [world], exclude=[".git", "node_*"])
    assert index.excluded_folders == [".git", "node_*"]
    assert index.excluded_types == []
    assert found(index.search("walrus")) == {"a.txt": 2, "b.html": 1, "d.txt.gz": 1}
    assert idxlib.which(world / "sub" / ".git" / "x.txt").coverage == "none"
    assert idxlib.which(world / "a.txt").coverage == "outright"


def test_errors_carry_the_result(world):
    index = idxlib.Index.create("Notes", [world])
    with pytest.raises(idxlib.BadRequest) as bad:
        list(index.search('"unclosed'))
    assert bad.value.code == idxlib.BAD_REQUEST
    assert "CINDEXERR -4" in str(bad.value)
    with pytest.raises(ValueError):
        list(idxlib.search("walrus", indexes=[]))  # neither index nor folder


def test_progress_can_stop_a_job_and_a_search(world):
    with pytest.raises(idxlib.Cancelled) as stopped:
        idxlib.Index.create("Stopped", [world], progress=lambda report: False)
    assert stopped.value.code == idxlib.CANCELLED
    assert idxlib.indexes() == []  # a stopped create keeps nothing

    index = idxlib.Index.create("Notes", [world])

    def failing(report):
        raise KeyError("from the callback")

    with pytest.raises(KeyError):
        index.update(progress=failing)
    # Leaving a search early stops it; the next one runs.
    results = index.search("walrus")
    assert next(results).hits == 2
    results.close()
    assert len(list(index.search("walrus"))) == 3


def test_which_tells_the_covering_indexes(world, tmp_path):
    index = idxlib.Index.create("Notes", [world], types=["*.txt"])
    assert idxlib.which(world / "a.txt").coverage == "outright"
    assert idxlib.which(world / "a.txt").indexes == [index]
    assert idxlib.which(world / "sub").coverage == "partial"
    assert idxlib.which(tmp_path).coverage in ("partial", "none")
    assert idxlib.which(tmp_path / "elsewhere.txt").coverage == "none"


def test_an_unreadable_entry_hides_no_other(world):
    first = idxlib.Index.create("First", [world])
    second = idxlib.Index.create("Second", [world])
    os.unlink(os.path.join(first.index_dir, first.name + ".ini"))
    assert idxlib.indexes() == [second]


def test_file_matches_give_the_text_as_the_engine_reads_it(world):
    text, places = idxlib.file_matches(world / "sub" / "b.html", "walrus OR seal")
    assert "<" not in text and "&amp;" not in text
    assert [text[start:end] for start, end in places] == ["walrus", "seal"]
    (world / "latin.txt").write_bytes(b"caf\xe9 walrus\n")
    text, places = idxlib.file_matches(world / "latin.txt", "walrus")
    assert text.startswith("caf\u00e9 ")
    assert [text[start:end] for start, end in places] == ["walrus"]
    with pytest.raises(idxlib.Error):
        idxlib.file_matches(world / "missing.txt", "walrus")
    with pytest.raises(idxlib.Error):  # refused whole, never cut to another request
        idxlib.file_matches(world / "a.txt", "walrus OR " * 500 + "walrus")
