"""File writing shared by the web build scripts (TuvcodeWebData.py,
TuvcodeWebOffline.py), which import it from their own folder."""
import os


def write_if_changed(path, data):
    """Writes bytes or text to path only when they differ from what is there,
    so an unchanged build relinks nothing; through path + '.tmp', so a
    reader never sees half a file."""
    if isinstance(data, str):
        data = data.encode()
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, path)
