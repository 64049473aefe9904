#!/usr/bin/env python3
"""Writes the seed corpus of every fuzzing target into <out>/<target>/.

    make_corpus.py [--out DIR] [--content DIR]

The small seeds are well-formed examples of each format (and a few near
misses), so that the fuzzer starts from files that reach deep into its reader.
The level file seeds name the models that the level target's working folder
holds: g.3ds (geometry), o.3ds (object) and c.md2 (creature). They go to
fuzz/corpus/ unless --out names another folder.

With --content, the files of a generated content folder (the content
generator's output, the game's run folder) are copied in as well, at their
real size: its object and level geometry models, its creature models, its
level files and its level parameter files.
"""
import argparse
import glob
import os
import shutil
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
out_dir = os.path.join(here, 'corpus')

# Which files of a content folder seed which target.
CONTENT_SEEDS = {
    'fuzz_model3ds': ['Objects/*.3ds', 'Levels/*.3ds'],
    'fuzz_md2': ['Creatures/*.md2'],
    'fuzz_level_file': ['Levels/*.bkl'],
    'fuzz_level_params': ['Levels/*.ini'],
}


def chunk(cid, body, length=None):
    return struct.pack('<HI', cid, len(body) + 6 if length is None else length) + body


def cstr(s):
    return s.encode() + b'\0'


def vertex_list(vs):
    return chunk(0x4110, struct.pack('<H', len(vs)) + b''.join(struct.pack('<3f', *v) for v in vs))


def face_list(fs, children=b''):
    return chunk(0x4120, struct.pack('<H', len(fs)) + b''.join(struct.pack('<4H', a, b, c, 7) for a, b, c in fs) +
                 children)


def colour(cid, r, g, b):
    return chunk(cid, chunk(0x0011, bytes([r, g, b])) + chunk(0x0012, bytes([r, g, b])))


def material(name, r, g, b, texmap=None):
    body = chunk(0xA000, cstr(name)) + colour(0xA020, r, g, b) + colour(0xA010, r // 2, g // 2, b // 2) + \
        colour(0xA030, 255, 255, 255)
    if texmap:
        body += chunk(0xA200, chunk(0xA300, cstr(texmap)))
    return chunk(0xAFFF, body)


def quad(name, mat, uv=True):
    kids = vertex_list([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]) + \
        face_list([(0, 1, 2), (0, 2, 3)], chunk(0x4130, cstr(mat) + struct.pack('<3H', 2, 0, 1)))
    if uv:
        kids += chunk(0x4140, struct.pack('<H', 4) + struct.pack('<8f', 0, 0, 1, 0, 1, 1, 0, 1))
    return chunk(0x4000, cstr(name) + chunk(0x4100, kids))


def track(cid, keys, nvalues):
    body = struct.pack('<H', 0) + bytes(8) + struct.pack('<hH', len(keys), 0)
    for frame, values in keys:
        body += struct.pack('<h', frame) + bytes(4) + struct.pack('<%df' % nvalues, *values)
    return chunk(cid, body)


def main3ds(editor, keyframer=b''):
    body = chunk(0x0002, struct.pack('<I', 3)) + chunk(0x3D3D, editor)
    if keyframer:
        body += chunk(0xB000, keyframer)
    return chunk(0x4D4D, body)


def keyframer():
    node = chunk(0xB010, cstr('crate') + struct.pack('<3H', 0, 0, 0xFFFF)) + chunk(0xB013, struct.pack('<3f', 0, 0, 0)) + \
        track(0xB020, [(0, (1, 2, 3)), (10, (4, 5, 6))], 3) + \
        track(0xB021, [(0, (0.5, 0, 0, -1)), (10, (0.25, 0, 0, -1))], 4) + track(0xB022, [(0, (1, 1, 1))], 3)
    return chunk(0xB008, struct.pack('<2I', 0, 100)) + chunk(0xB002, node)


def md2(frames, texcoords, triangles, name=b'stand01'):
    nv = len(frames[0]) if frames else 0
    frame_size = 40 + 4 * nv
    tex_off = 68
    tri_off = tex_off + 4 * len(texcoords)
    frame_off = tri_off + 12 * len(triangles)
    end = frame_off + frame_size * len(frames)
    header = struct.pack('<4s16i', b'IDP2', 8, 256, 256, frame_size, 0, nv, len(texcoords), len(triangles), 0,
                         len(frames), end, tex_off, tri_off, frame_off, end, end)
    body = b''.join(struct.pack('<2h', s, t) for s, t in texcoords)
    body += b''.join(struct.pack('<6h', *t) for t in triangles)
    for f in frames:
        body += struct.pack('<6f', 0.5, 0.5, 0.5, -1, -2, -3) + name.ljust(16, b'\0')[:16]
        body += b''.join(bytes([x, y, z, 0]) for x, y, z in f)
    return header + body


def lstr(s, zero=True):
    b = s.encode() + (b'\0' if zero else b'')
    return struct.pack('<I', len(b)) + b


def level(groups, points_a, points_b, creatures, geometry='g.3ds'):
    out = lstr(geometry) + lstr('Textures/default.jpg') + struct.pack('<I', len(groups))
    for texture, objects in groups:
        out += lstr(texture) + struct.pack('<I', len(objects))
        for model, scale, rot, pos, kind in objects:
            out += lstr(model) + struct.pack('<9fI', *scale, *rot, *pos, kind)
    out += struct.pack('<I', len(points_a)) + b''.join(struct.pack('<3f', *p) for p in points_a)
    out += struct.pack('<I', len(points_b)) + b''.join(struct.pack('<3f', *p) for p in points_b)
    out += struct.pack('<4f', 1, 2, 3, 0.5) + struct.pack('<I', len(creatures))
    for texture, vec, static, kind, members in creatures:
        out += lstr(texture) + struct.pack('<3fIII', *vec, static, kind, len(members))
        for model, scale, rot, pos in members:
            out += lstr(model) + struct.pack('<9f', *scale, *rot, *pos)
    return out


def write(target, name, data):
    folder = os.path.join(out_dir, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def copy_content(content):
    """Copies the content folder's files into the targets' corpora; False when a target gets none."""
    ok = True
    for target, patterns in sorted(CONTENT_SEEDS.items()):
        files = sorted(f for p in patterns for f in glob.glob(os.path.join(content, p)) if os.path.isfile(f))
        if not files:
            print('make_corpus.py: no %s in %s for %s' % (' or '.join(patterns), content, target), file=sys.stderr)
            ok = False
            continue
        folder = os.path.join(out_dir, target)
        os.makedirs(folder, exist_ok=True)
        for f in files:
            # Objects/crate.3ds -> content_Objects_crate.3ds: names from different folders never meet.
            name = 'content_' + os.path.relpath(f, content).replace(os.sep, '_')
            shutil.copyfile(f, os.path.join(folder, name))
        print('%s: %d content files, the largest %d bytes' % (target, len(files), max(os.path.getsize(f) for f in files)))
    return ok


def main():
    global out_dir
    parser = argparse.ArgumentParser(description='Writes the fuzzing targets\' seed corpora.')
    parser.add_argument('--out', default=out_dir, help='folder of the corpora (default: fuzz/corpus)')
    parser.add_argument('--content', help='a generated content folder whose files are added at their real size')
    args = parser.parse_args()
    out_dir = args.out
    write_small_seeds()
    if args.content and not copy_content(args.content):
        return 1
    return 0


def write_small_seeds():
    ed = material('wood', 200, 100, 0, 'WOOD.JPG') + material('stone', 90, 90, 90) + quad('crate', 'wood') + \
        quad('slab', 'stone', uv=False)
    write('fuzz_model3ds', 'two_objects.3ds', main3ds(ed))
    write('fuzz_model3ds', 'keyframes.3ds', main3ds(material('m', 1, 2, 3) + quad('crate', 'm'), keyframer()))
    write('fuzz_model3ds', 'materials_only.3ds', main3ds(material('a', 1, 2, 3) + material('a', 4, 5, 6)))
    write('fuzz_model3ds', 'short_chunk.3ds', chunk(0x4D4D, chunk(0x3D3D, bytes(6), 5)))

    tetra = [[(0, 0, 0), (4, 0, 0), (0, 4, 0), (0, 0, 4)], [(1, 1, 1), (5, 1, 1), (1, 5, 1), (1, 1, 5)]]
    tcs = [(0, 0), (128, 0), (0, 64), (128, 64)]
    tris = [(0, 1, 2, 0, 1, 2), (0, 2, 3, 0, 2, 3), (0, 3, 1, 0, 3, 1), (1, 3, 2, 1, 3, 2)]
    write('fuzz_md2', 'tetra.md2', md2(tetra, tcs, tris))
    write('fuzz_md2', 'one_frame.md2', md2(tetra[:1], tcs[:3], tris[:1], name=b'abcdefghijklmnopq'))

    objects = [('o.3ds', (1, 1, 1), (0, 0, 0), (1, 2, 3), 0), ('o.3ds', (2, 2, 2), (0.1, 0.2, 0.3), (4, 5, 6), 1)]
    bananas = [('o.3ds', (1, 1, 1), (0, 0, 0), (7, 8, 9), 2)] * 3
    write('fuzz_level_file', 'minimal.bkl', level([], [], [], []))
    write('fuzz_level_file', 'full.bkl',
          level([('Textures/crate.jpg', objects), ('Textures/banana.jpg', bananas), ('Textures/goal.jpg', objects[:1]),
                 ('Textures/car.jpg', objects[1:])],
                [(1, 1, 1), (2, 2, 2)], [(3, 3, 3)],
                [('Textures/c.jpg', (1, 1, 1), 0, 7, [('c.md2', (1, 1, 1), (0, 1, 0), (5, 0, 5))]),
                 ('Textures/d.jpg', (1, 1, 1), 1, 9, [('c.md2', (2, 2, 2), (0, 0, 0), (6, 0, 6))] * 2)]))
    write('fuzz_level_file', 'shared_buffer.bkl', lstr('g.3ds') + lstr('ab', zero=False) + struct.pack('<I', 0) * 3 +
          struct.pack('<4f', 0, 0, 0, 0) + struct.pack('<I', 0))

    write('fuzz_level_params', 'level1.ini',
          b'[Brakka]\nHealth=100\nMaxVelo=60\nSnowDelay=0.9\n[BlueBot]\nFOV=45\nMinTurn=3\nMaxTurn=7\n'
          b'[GrimVorlak]\nMinSwitchSec=5\nMaxSwitchSec=15\n[World]\nTimeLimit=15\nBackR=255\nBackG=128\nBackB=0.9\n'
          b'DeadBodyDamage=10\n[Camera]\nFOV=90\nFog=1\nFogR=127\nFogG=127\nFogB=127\n'
          b'[Snow]\nsizeMin=1\nsizeMax=2\nlifeMax=10\nnumAdd=10\n')
    write('fuzz_level_params', 'edges.ini',
          b'[snow]\nlifemax=0\nspeedmax=-1\nsizemin=3\nsizemax=3\n[redbot]\nminturn=1e38\nmaxturn=-1e38\n'
          b'[world]\nbackr=1e99\ntimelimit=  -2.5e1x\n')

    sig = b'BKSNOW0.8\0'
    write('fuzz_save_file', 'defaults.sav', sig + bytes(2) + struct.pack('<4f4I', -1, -1, -1, -1, 0, 0, 0, 0))
    write('fuzz_save_file', 'played.sav', sig + bytes(2) + struct.pack('<4f4I', 95.5, 130, -1, -1, 3, 1, 0, 0))
    write('fuzz_save_file', 'short.sav', sig + bytes(5))


if __name__ == '__main__':
    sys.exit(main())
