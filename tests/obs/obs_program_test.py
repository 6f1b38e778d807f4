#!/usr/bin/python3
"""The OBS module in the real program: OBS Studio under xvfb-run (or under wayland-run, on
Wayland: QT_QPA_PLATFORM=wayland) with a prepared profile and scene collection (the module
in the user plugin folder, obs-websocket on a free port with a password), driven over
obs-websocket (protocol 5) with Debian's websocket client:

  the filter's properties against the effect's parameter table (ffgl-render info), controls
  set and read back, GetSourceScreenshot of a scene whose picture has the filter (the effect,
  not the plain picture, not black; at Mix 0 the plain picture, which the scene shows at
  twice its size), a switch to the second scene with our transition and
  screenshots of the screen during it (pieces of scene A over the plain scene B: some of the
  preview is exactly B, some neither A nor B), then OBS quit from its window (Ctrl+Q; on
  Wayland, where no outside program may type into a window, by SIGINT, which OBS answers with
  the same orderly shutdown) and its log read for errors from our module and for the EGL
  platform OBS rendered with.

usage: obs_program_test.py MODULE DATA_FOLDER FFGL_RENDER FFGL_PLUGIN OUTPUT_FOLDER
(the environment variables OBS_FRONT_MODULE, OBS_FRONT_DATA and FFGL_PLUGIN, where set, name
the module, its data folder and the plugin instead: scripts/test-shipped)
"""
import base64, hashlib, json, os, shutil, signal, socket, struct, subprocess, sys, time, zlib

import websocket

# Wayland: screen pictures from Weston's screenshooter, OBS quit by signal.
WAYLAND = os.environ.get('QT_QPA_PLATFORM') == 'wayland'

PASSWORD = 'pane-drop-test'


def free_port():
    """A port that nothing listens on now: other OBS instances may run on the machine."""
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


PORT = free_port()
W, H = 160, 90  # the pictures; the canvas is twice that

failures = []
passed = 0


def check(condition, what):
    global passed
    if condition:
        passed += 1
        print('ok:', what)
    else:
        failures.append(what)
        print('FAILED:', what)


# PNG files: 8-bit RGB or RGBA, as ImageMagick and Qt write them.
def write_png(path, rows):
    raw = b''.join(b'\0' + bytes(row) for row in rows)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', len(rows[0]) // 4, len(rows), 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def read_png(data):
    """(width, height, rows of RGB bytes)"""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), 'PNG kind %d/%d' % (depth, colour)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[j] for j in range(stride) if j % bpp < 3))
        prev = line
    return width, height, rows


def picture(second):
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            u, v = x * 255 // (W - 1), y * 255 // (H - 1)
            band = (x * 8 // W + y * 6 // H) % 2
            row += [255 - v, u // 2, 90 if band else 250, 255] if second else [u, v, 220 if band else 40, 255]
        rows.append(row)
    return rows


def differing(rows_a, rows_b, step=24):
    """Fraction of pixels with a channel more than `step` apart."""
    total = count = 0
    for ra, rb in zip(rows_a, rows_b):
        for i in range(0, len(ra), 3):
            total += 1
            count += max(abs(ra[i] - rb[i]), abs(ra[i + 1] - rb[i + 1]), abs(ra[i + 2] - rb[i + 2])) > step
    return count / max(total, 1)


class Obs:
    def __init__(self, home, out):
        env = dict(os.environ, HOME=home)
        self.log = open(os.path.join(out, 'obs-stdout.txt'), 'wb')
        self.process = subprocess.Popen(['obs', '--multi', '--collection', 'PaneDrop', '--profile', 'PaneDrop',
                                         '--scene', 'Scene A', '--disable-missing-files-check'],
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.next_id = 0
        deadline = time.time() + 120
        while True:
            try:
                self.ws = websocket.create_connection('ws://127.0.0.1:%d' % PORT, timeout=60)
                break
            except OSError:
                if time.time() > deadline or self.process.poll() is not None:
                    raise RuntimeError('obs-websocket did not answer on port %d' % PORT)
                time.sleep(1)
        hello = json.loads(self.ws.recv())['d']
        auth = hello['authentication']
        secret = base64.b64encode(hashlib.sha256((PASSWORD + auth['salt']).encode()).digest()).decode()
        answer = base64.b64encode(hashlib.sha256((secret + auth['challenge']).encode()).digest()).decode()
        self.ws.send(json.dumps({'op': 1, 'd': {'rpcVersion': 1, 'authentication': answer, 'eventSubscriptions': 0}}))
        if json.loads(self.ws.recv())['op'] != 2:
            raise RuntimeError('obs-websocket refused the password')

    def request(self, kind, **data):
        self.next_id += 1
        self.ws.send(json.dumps({'op': 6, 'd': {'requestType': kind, 'requestId': str(self.next_id), 'requestData': data}}))
        while True:
            message = json.loads(self.ws.recv())
            if message['op'] == 7 and message['d']['requestId'] == str(self.next_id):
                status = message['d']['requestStatus']
                if not status['result']:
                    raise RuntimeError('%s: %s' % (kind, status.get('comment', status['code'])))
                return message['d'].get('responseData', {})

    def screenshot(self, source):
        data = self.request('GetSourceScreenshot', sourceName=source, imageFormat='png')['imageData']
        return read_png(base64.b64decode(data.split(',', 1)[1]))[2]


def screen(path):
    if WAYLAND:
        folder = path + '.shot'
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        subprocess.run(['weston-screenshooter'], cwd=folder, check=True)  # writes one PNG here
        shutil.move(os.path.join(folder, os.listdir(folder)[0]), path)
        os.rmdir(folder)
    else:
        subprocess.run(['import', '-window', 'root', path], check=True)
    return read_png(open(path, 'rb').read())


def prepare(home, out):
    config = os.path.join(home, '.config', 'obs-studio')
    shutil.rmtree(home, ignore_errors=True)
    plugin = os.path.join(config, 'plugins', 'tesk-panedrop')
    os.makedirs(os.path.join(plugin, 'bin', '64bit'))
    shutil.copy(module, os.path.join(plugin, 'bin', '64bit', 'tesk-panedrop.so'))
    shutil.copytree(data_folder, os.path.join(plugin, 'data'))
    os.makedirs(os.path.join(config, 'basic', 'profiles', 'PaneDrop'))
    os.makedirs(os.path.join(config, 'basic', 'scenes'))
    with open(os.path.join(config, 'global.ini'), 'w') as f:
        f.write('[General]\nFirstRun=true\nConfirmOnExit=false\n\n[OBSWebSocket]\nFirstLoad=false\n'
                'ServerEnabled=true\nServerPort=%d\nAlertsEnabled=false\nAuthRequired=true\n'
                'ServerPassword=%s\n' % (PORT, PASSWORD))
    with open(os.path.join(config, 'basic', 'profiles', 'PaneDrop', 'basic.ini'), 'w') as f:
        f.write('[General]\nName=PaneDrop\n\n[Video]\nBaseCX=%d\nBaseCY=%d\nOutputCX=%d\nOutputCY=%d\n'
                'FPSType=1\nFPSInt=10\n' % (2 * W, 2 * H, 2 * W, 2 * H))
    for name, second in (('a.png', False), ('b.png', True)):
        write_png(os.path.join(out, name), picture(second))
    item = lambda name: {'name': name, 'id': 1, 'visible': True, 'scale': {'x': 2.0, 'y': 2.0}}
    collection = {
        'name': 'PaneDrop', 'current_scene': 'Scene A', 'current_program_scene': 'Scene A',
        'scene_order': [{'name': 'Scene A'}, {'name': 'Scene B'}],
        'current_transition': 'Tesk PaneDrop', 'transition_duration': 4000,
        'transitions': [{'id': 'tesk_panedrop_transition', 'name': 'Tesk PaneDrop',
                         'settings': {'Mode': 'Shatter', 'Floor': 0.0}}],
        'sources': [
            {'id': 'image_source', 'name': 'Picture A', 'settings': {'file': os.path.join(out, 'a.png')}},
            {'id': 'image_source', 'name': 'Picture B', 'settings': {'file': os.path.join(out, 'b.png')}},
            {'id': 'scene', 'name': 'Scene A', 'settings': {'items': [item('Picture A')]}},
            {'id': 'scene', 'name': 'Scene B', 'settings': {'items': [item('Picture B')]}}]}
    with open(os.path.join(config, 'basic', 'scenes', 'PaneDrop.json'), 'w') as f:
        json.dump(collection, f)
    return config


def parameter_table():
    """(name, default) of every parameter, from ffgl-render info."""
    lines = subprocess.run([ffgl_render, 'info', ffgl_plugin], check=True, capture_output=True, text=True).stdout
    table, inside = [], False
    for line in lines.splitlines():
        if line.startswith('Parameters'):
            inside = True
        elif inside and line.strip() and line.split()[0].isdigit():
            parts = line.split(None, 1)[1]
            name = parts.split()[0]
            table.append(name)
    return table


def main():
    out = os.path.abspath(out_folder)
    os.makedirs(out, exist_ok=True)
    home = os.path.join(out, 'home')
    config = prepare(home, out)
    obs = Obs(home, out)
    try:
        run(obs, out)
    finally:
        quit_obs(obs)
    read_log(config)


def run(obs, out):
    defaults = obs.request('GetSourceFilterDefaultSettings', filterKind='tesk_panedrop_filter')['defaultFilterSettings']
    names = parameter_table()
    check(sorted(defaults) == sorted(names) and len(names) == 30,
          'the filter has a property under the name of each of the %d parameters' % len(names))
    check(defaults.get('Mode') == 'Falling Mirrors' and defaults.get('Count') == 20 and
          defaults.get('Motion_Mode') == 'No Motion', 'defaults as the table gives them, options by label')

    plain = obs.screenshot('Scene A')
    obs.request('CreateSourceFilter', sourceName='Picture A', filterName='PaneDrop', filterKind='tesk_panedrop_filter',
                filterSettings={'Mode': 'Shatter', 'Rate': 0.5, 'Glass': 0.9})
    obs.request('SetSourceFilterSettings', sourceName='Picture A', filterName='PaneDrop', filterSettings={'Count': 12})
    settings = obs.request('GetSourceFilter', sourceName='Picture A', filterName='PaneDrop')['filterSettings']
    check(settings.get('Mode') == 'Shatter' and settings.get('Count') == 12 and settings.get('Rate') == 0.5,
          'controls set over obs-websocket are kept (Mode Shatter, Count 12, Rate 0.5)')
    shots = []
    for _ in range(8):  # over a cycle of 2 s
        shots.append(obs.screenshot('Scene A'))
        time.sleep(0.3)
    change = max(differing(shot, plain) for shot in shots)
    black = min(max(max(row) for row in shot) for shot in shots)
    check(change > 0.1, 'a screenshot of the scene shows the effect (%.0f %% of pixels differ from the plain '
                        'picture at most)' % (100 * change))
    check(black > 40, 'no screenshot is black (brightest value %d)' % black)
    write_png(os.path.join(out, 'filter-screenshot.png'),
              [[v for i in range(0, len(row), 3) for v in (*row[i:i + 3], 255)] for row in shots[-1]])
    # The scene shows the picture at twice its size: at Mix 0 the filter gives what OBS
    # draws of it without the filter.
    obs.request('SetSourceFilterSettings', sourceName='Picture A', filterName='PaneDrop', filterSettings={'Mix': 0})
    time.sleep(0.5)
    mixed_out = obs.screenshot('Scene A')
    largest = max(abs(a - b) for ra, rb in zip(mixed_out, plain) for a, b in zip(ra, rb))
    check(largest <= 1, 'at Mix 0 the scene is the plain picture, scaled by OBS (largest difference %d/255)' % largest)

    obs.request('RemoveSourceFilter', sourceName='Picture A', filterName='PaneDrop')
    time.sleep(1)

    transition = obs.request('GetCurrentSceneTransition')
    check(transition.get('transitionKind') == 'tesk_panedrop_transition' and
          transition.get('transitionSettings', {}).get('Mode') == 'Shatter', 'the scene transition is ours, Shatter')
    before = screen(os.path.join(out, 'screen-before.png'))[2]
    obs.request('SetCurrentProgramScene', sceneName='Scene B')
    time.sleep(1.8)
    middle = screen(os.path.join(out, 'screen-halfway.png'))[2]
    time.sleep(4)
    after = screen(os.path.join(out, 'screen-after.png'))[2]
    check(obs.request('GetCurrentProgramScene')['currentProgramSceneName'] == 'Scene B', 'the program is scene B after')
    # The preview: where scene A's screen and scene B's differ.
    region = [(y, x) for y in range(len(before)) for x in range(0, len(before[y]), 3)
              if max(abs(before[y][x + c] - after[y][x + c]) for c in range(3)) > 24]
    near = lambda p, q: max(abs(p[c] - q[c]) for c in range(3)) <= 12
    as_b = sum(near(middle[y][x:x + 3], after[y][x:x + 3]) for y, x in region) / max(len(region), 1)
    neither = sum(not near(middle[y][x:x + 3], after[y][x:x + 3]) and not near(middle[y][x:x + 3], before[y][x:x + 3])
                  for y, x in region) / max(len(region), 1)
    check(len(region) > 2 * W * H // 2, 'the preview shows the switch (%d pixels change)' % len(region))
    check(as_b > 0.05 and neither > 0.05,
          'half-way, pieces of A lie over plain B (%.0f %% of the preview is B, %.0f %% neither A nor B)'
          % (100 * as_b, 100 * neither))
    # The picture for people: the preview alone, the rows and columns where much changes
    # (not the scene list's highlight).
    rows, columns = {}, {}
    for y, x in region:
        rows[y] = rows.get(y, 0) + 1
        columns[x // 3] = columns.get(x // 3, 0) + 1
    ys = [y for y, n in rows.items() if n > W // 2]
    xs = [x for x, n in columns.items() if n > H // 2]
    if ys and xs:
        crop = [[v for x in range(min(xs), max(xs) + 1) for v in (*middle[y][3 * x:3 * x + 3], 255)]
                for y in range(min(ys), max(ys) + 1)]
        write_png(os.path.join(out, 'transition-halfway.png'), crop)

    # The filter's properties as OBS shows them, for people to look at.
    obs.request('CreateSourceFilter', sourceName='Picture B', filterName='PaneDrop', filterKind='tesk_panedrop_filter',
                filterSettings={'Mode': 'Shatter'})
    obs.request('OpenInputFiltersDialog', inputName='Picture B')
    time.sleep(3)
    screen(os.path.join(out, 'filter-properties.png'))


def quit_obs(obs):
    if WAYLAND:
        obs.process.send_signal(signal.SIGINT)
        try:
            code = obs.process.wait(60)
            check(code == 0, 'OBS quits on SIGINT and exits 0 (%d)' % code)
        except subprocess.TimeoutExpired:
            obs.process.kill()
            check(False, 'OBS quits within 60 s of SIGINT')
        return
    window = subprocess.run(['xdotool', 'search', '--name', '^OBS '], capture_output=True, text=True).stdout.split()
    if window:
        subprocess.run(['xdotool', 'windowfocus', '--sync', window[0], 'key', 'ctrl+q'])
    try:
        code = obs.process.wait(60)
        check(code == 0, 'OBS quits from its window and exits 0 (%d)' % code)
    except subprocess.TimeoutExpired:
        obs.process.kill()
        check(False, 'OBS quits within 60 s of Ctrl+Q')


def read_log(config):
    logs = sorted(os.listdir(os.path.join(config, 'logs')))
    text = open(os.path.join(config, 'logs', logs[-1]), errors='replace').read()
    ours = [line for line in text.splitlines() if 'tesk-panedrop' in line or 'tesk_panedrop' in line]
    errors = [line for line in ours if '[tesk-panedrop]' in line or 'error' in line.lower() or 'fail' in line.lower()]
    check('tesk-panedrop.so' in text, 'the log shows the module loaded')
    platform = 'Using EGL/Wayland' if WAYLAND else 'Using EGL/X11'
    check(platform in text, 'OBS renders with EGL on %s (its log says "%s")' % ('Wayland' if WAYLAND else 'X11', platform))
    check(not errors, 'the log has no errors from our module%s' % ('' if not errors else ': ' + errors[0]))
    leaks = [line for line in text.splitlines() if 'Number of memory leaks' in line]
    print('OBS at exit:', leaks[-1].split(': ', 1)[-1] if leaks else 'no leak count (did it shut down?)')
    check(bool(leaks), 'OBS shut down (its log ends with the memory leak count)')


if __name__ == '__main__':
    module, data_folder, ffgl_render, ffgl_plugin, out_folder = sys.argv[1:6]
    module = os.environ.get('OBS_FRONT_MODULE') or module
    data_folder = os.environ.get('OBS_FRONT_DATA') or data_folder
    ffgl_plugin = os.environ.get('FFGL_PLUGIN') or ffgl_plugin
    try:
        main()
    except Exception as error:  # a step that could not run fails the test with its reason
        failures.append(str(error))
        print('FAILED:', error)
    print('%d passed, %d failed' % (passed, len(failures)))
    sys.exit(1 if failures else 0)
