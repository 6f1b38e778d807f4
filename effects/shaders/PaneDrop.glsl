// ---------------------------------------------------------------- PICT helpers
// SETUP opens an effect's main: uv over the visible picture and P in aspect space.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP( uv );

// The effect's straight colour and coverage laid over the input by Mix, with the volume
// shading by Volume_3D; valid premultiplied output. The input side is the input at the
// pixel's own place (fxUV0), which the lag that moves `uv` with the body leaves alone: at
// Mix 0 the output is the input. (The body text must not name the engine's lag field, or
// the engine takes the body for one that moves the picture itself.)
vec4 finish( vec3 col, float alpha, vec2 uv )
{
	vec4 o = srcPM( fxUV0 / maxUV );
	vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3( 0.0 );
#ifdef PANE_NO_VOLUME
	vec3 colour = mix( orig, clamp( col, 0.0, 1.0 ), Mix );
#else
	vec3 colour = mix( orig, clamp( vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D ), 0.0, 1.0 ), Mix );
#endif
	float a = mix( o.a, clamp( alpha, 0.0, 1.0 ), Mix );
	return safePM( vec4( colour * a, a ) );
}
// ---------------------------------------------------------------- end PICT helpers

// Panes of the input picture as glass that falls under gravity with air drag, spins,
// flips in 3D and bounces once on a floor. The pre pass works out every pane's motion
// into a 40 x 5 table (column i = pane i); the main pass reads it back and shades each
// pixel pane by pane. Modes: 0 falling mirrors, 1 shatter, 2 horizontal strips,
// 3 vertical strips. Lengths are in P units (one picture height), times in seconds.

// Height of the floor line above the bottom edge.
float floorY() { return 0.035; }

struct Piece
{
	vec2 pos;     // centre now
	float ang;    // in-plane rotation
	float flip;   // rotation about the pane's own vertical axis
	float scale;  // size factor
	float alpha;  // opacity envelope
	float z;      // i / N, also the compositing position
	vec2 home;    // place in the unbroken picture (mode 0: spawn point)
	float sd;     // shape seed
	// Worked out once per pane and frame for the main pass:
	vec2 turn;      // cos and sin of ang
	float flipCos;  // cos of flip
	vec2 side;      // where the back outline sits against the front, in the pane's own
	                // units: the side face that the tilt and the glass thickness show
	float glint;    // phase of the specular streak
	float sides;    // corners of the outline (modes 0 and 1)
	float apothem;  // the outline's inner radius over its outer one, before the jag
};

// Motion of pane i of N in a mode, in closed form from the clock: start state, linear air
// drag towards a terminal speed, spin and flip, one bounce on the floor, opacity envelope.
Piece piece( float i, float N, int mode )
{
	Piece p;
	vec3 h = hash32( vec2( i * 1.37, 3.1 ) );
	vec3 h2 = hash32( vec2( i * 2.71, 9.7 ) );
	float g = 4.9 * Gravity;  // the picture is taken as about 2 m tall
	p.z = i / N;
	p.scale = 0.75 + 0.5 * ( 1.0 - p.z );
	p.sd = h.x * 97.0 + h2.y * 13.0;
	float T = 1.0 / max( Rate, 0.01 );  // cycle length of modes 1 to 3

	vec2 pos0, vel0;
	float a;           // seconds since the pane let go
	float phase = 0.0; // cycle phase, modes 1 to 3
	float life = 0.0;  // life cycle length, mode 0
	if( mode == 1 )
	{
		// Shatter: a jittered grid of cells flies away from an impact point, a quarter
		// into the cycle.
		phase = fract( time * Rate );
		float cyc = floor( time * Rate );
		vec2 impact = vec2( ASPECT() * ( 0.3 + 0.4 * hash21( vec2( cyc, 1.0 ) ) ),
		                    0.4 + 0.3 * hash21( vec2( cyc, 2.0 ) ) );
		float cols = ceil( sqrt( N * ASPECT() ) );
		float rows = ceil( N / cols );
		vec2 cell = vec2( mod( i, cols ), floor( i / cols ) );
		p.home = ( cell + 0.5 + ( h.xy - 0.5 ) * 0.7 ) / vec2( cols, rows ) * vec2( ASPECT(), 1.0 );
		a = max( phase - 0.25, 0.0 ) * T;
		vec2 d = p.home - impact;
		pos0 = p.home;
		vel0 = normalize( d + 1e-4 ) * ( 0.25 + 0.5 * h2.x ) / ( 0.6 + length( d ) ) + vec2( 0.0, 0.25 );
	}
	else if( mode == 2 || mode == 3 )
	{
		// Strips: horizontal ones let go top first, vertical ones in random order.
		float n = floor( N );
		float k = i;
		p.home = mode == 2 ? vec2( ASPECT() * 0.5, ( k + 0.5 ) / n )
		                   : vec2( ASPECT() * ( k + 0.5 ) / n, 0.5 );
		phase = fract( time * Rate );
		float delay = mode == 2 ? 1.0 - p.home.y : h.x;
		a = max( phase * T - delay * T * 0.35, 0.0 );
		pos0 = p.home;
		vel0 = vec2( ( h.y - 0.5 ) * 0.3, 0.05 );
	}
	else
	{
		// Falling mirrors: each pane on its own repeating life, spawned above the top edge
		// with a new place and shape every life; Rate scales the speed of the whole rain.
		life = 2.4 / max( Gravity, 0.2 ) + 1.2;
		float t = time * Rate * 2.0 + h.x * life;
		a = mod( t, life );
		float cyc = floor( t / life );
		vec3 hc = hash32( vec2( i, cyc ) );
		pos0 = vec2( ASPECT() * ( 0.05 + 0.9 * hc.x ), 1.15 + 0.25 * hc.y );
		vel0 = vec2( ( hc.z - 0.5 ) * 0.35, -0.1 * hc.y );
		p.home = pos0;
		p.sd += cyc * 3.7;
	}

	// Linear air drag: bigger panes reach a higher terminal speed.
	float tau = 0.6 + 1.6 * Size * p.scale;
	float k = exp( -a / tau );
	vec2 gv = vec2( 0.0, -g * tau );
	vec2 position = pos0 + gv * a + ( vel0 - gv ) * tau * ( 1.0 - k );
	vec2 velocity = gv + ( vel0 - gv ) * k;

	// Long strips only tip; other panes spin and flip freely. A strip's starting tilt is
	// scaled like its spin, and shatter cells start untilted, so that at home strips and
	// cells still show the picture whole.
	bool strip = mode == 2 || mode == 3;
	float m1 = strip ? 0.08 : 1.0;
	float m2 = strip ? 0.25 : 1.0;
	float spinW = ( h2.y - 0.5 ) * 6.0 * Spin * m1;
	float flipW = ( h2.z - 0.5 ) * 7.0 * Spin * Tilt_3D * m2;
	float tilt0 = mode == 1 ? 0.0 : ( h.z - 0.5 ) * 0.6 * m1;
	p.ang = tilt0 + spinW * a;
	p.flip = flipW * a;

	// One low bounce on the floor (glass keeps little energy), friction, then the pane
	// rests flat. Without the floor the panes fall out of the picture. A pane whose place
	// in the picture lies below the resting height (the bottom strip or cells) rests at
	// that place: the floor never lifts it out of the unbroken picture.
	if( Floor > 0.5 )
	{
		float fy = min( floorY() + 0.03 * p.scale, pos0.y );
		if( position.y < fy )
		{
			float sink = fy - position.y;
			float a2 = sink / max( -velocity.y, 0.05 );  // time since the impact
			float vb = -velocity.y * 0.22;
			position.y = fy + max( vb * a2 - 0.5 * g * a2 * a2, 0.0 );
			position.x -= velocity.x * a2 * 0.6;
			p.ang -= spinW * a2 * 0.8;
			p.flip -= flipW * a2 * 0.9;
			float rest = floor( p.flip / 3.14159 + 0.5 ) * 3.14159;  // nearest multiple of pi
			p.flip = mix( p.flip, rest, smoothstep( 0.0, 0.4, a2 ) );
		}
	}

	p.pos = position;
	if( mode == 1 || mode == 2 || mode == 3 )
		p.alpha = 1.0 - smoothstep( 0.85, 1.0, phase );  // all fade out, then the cycle restarts whole
	else
		p.alpha = smoothstep( 0.0, 0.15, a ) * ( 1.0 - smoothstep( 0.8, 1.0, a / life ) );

	p.turn = vec2( cos( p.ang ), sin( p.ang ) );
	p.flipCos = cos( p.flip );
	p.side = vec2( sin( p.flip ), 0.35 * sin( p.ang * 1.3 ) ) * Thickness * 0.16;
	p.glint = sin( p.ang * 2.0 + p.flip );
	p.sides = 5.0 + floor( fract( p.sd * 0.37 ) * 3.0 );
	p.apothem = cos( 3.14159 / p.sides );
	return p;
}

// Signed outline of a pane at local point l (the pane spans -0.5..0.5), > 0 inside:
// a rectangle for strips, else a jagged polygon of 5 to 7 sides.
float shardShape( vec2 l, Piece p, int mode )
{
	if( mode == 2 || mode == 3 ) return min( 0.5 - abs( l.x ), 0.5 - abs( l.y ) );
	float n = p.sides;
	float th = atan( l.y, l.x ) + p.sd;
	float rp = p.apothem / cos( mod( th, 6.28318 / n ) - 3.14159 / n );
	float jag = 0.85 + 0.15 * sin( th * 3.0 + p.sd * 2.0 );
	return 0.5 * rp * jag - length( l );
}

// One texel of the pane table: row 0 (pos, ang, flip), row 1 (scale, alpha, z, sd),
// row 2 (home, turn), row 3 (flipCos, side, glint), row 4 (sides, apothem, 0, 0).
vec4 fxPre( vec2 uv )
{
	float i = floor( uv.x * 40.0 );
	float row = floor( uv.y * 5.0 );
	Piece p = piece( i, float( int( Count + 0.5 ) ), int( Mode + 0.5 ) );
	if( row < 0.5 ) return vec4( p.pos, p.ang, p.flip );
	if( row < 1.5 ) return vec4( p.scale, p.alpha, p.z, p.sd );
	if( row < 2.5 ) return vec4( p.home, p.turn );
	if( row < 3.5 ) return vec4( p.flipCos, p.side, p.glint );
	return vec4( p.sides, p.apothem, 0.0, 0.0 );
}

// Pane i as the pre pass left it, read texel by texel.
Piece pieceT( int i )
{
	vec4 r0 = texelFetch( preTex, ivec2( i, 0 ), 0 );
	vec4 r1 = texelFetch( preTex, ivec2( i, 1 ), 0 );
	vec4 r2 = texelFetch( preTex, ivec2( i, 2 ), 0 );
	vec4 r3 = texelFetch( preTex, ivec2( i, 3 ), 0 );
	vec4 r4 = texelFetch( preTex, ivec2( i, 4 ), 0 );
	Piece p;
	p.pos = r0.xy;
	p.ang = r0.z;
	p.flip = r0.w;
	p.scale = r1.x;
	p.alpha = r1.y;
	p.z = r1.z;
	p.sd = r1.w;
	p.home = r2.xy;
	p.turn = r2.zw;
	p.flipCos = r3.x;
	p.side = r3.yz;
	p.glint = r3.w;
	p.sides = r4.x;
	p.apothem = r4.y;
	return p;
}

// Half extent of a pane: a full-width or full-height strip, a shatter cell with some
// overlap, or a falling pane of its own size.
vec2 paneExtent( Piece p, int mode, float N, float cols, float rows )
{
	if( mode == 2 ) return vec2( ASPECT() * 0.5, 0.5 / N );
	if( mode == 3 ) return vec2( ASPECT() * 0.5 / N, 0.5 );
	if( mode == 1 ) return vec2( ASPECT() / cols, 1.0 / rows ) * 0.75;
	return vec2( Size * p.scale );
}

// Point P in pane p's own frame: the rotation undone, and squeezed towards edge-on by
// the flip.
vec2 paneLocal( Piece p, vec2 P )
{
	vec2 d = P - p.pos;
	float ca = p.turn.x, sa = p.turn.y;
	vec2 l = vec2( ca * d.x + sa * d.y, -sa * d.x + ca * d.y );
	l.x /= max( abs( p.flipCos ), 0.08 );
	return l;
}

// How far from its centre pane p can show, for the culls of the tile and main passes: a shatter
// cell's seed can win a pixel up to 1.85 cells per axis from it, other panes reach 1.5
// times their larger half extent. A falling pane's outline lies within half its size of
// its centre (in its own units, which the flip only stretches), its side face that plus
// the side shift.
float paneReach( Piece p, int mode, float N, float cols, float rows, vec2 cs )
{
	if( mode == 1 ) return length( cs * 1.85 + 1e-4 );
	vec2 ext = paneExtent( p, mode, N, cols, rows );
	float reach = 1.5;
	if( mode == 0 ) reach = min( reach, ( 1.0 + 2.0 * length( p.side ) ) * 1.001 + 1e-4 );
	return max( ext.x, ext.y ) * reach;
}

// Whether every point of the box lo..hi of the unbroken picture lies in a cell of the
// shatter grid, with a margin for rounding; the top row holds only the cells left over.
bool inShatterGrid( vec2 lo, vec2 hi, float N, float cols, float rows, vec2 cs )
{
	vec2 a = lo / cs - 1e-3, b = hi / cs + 1e-3;
	float topRowCells = N - ( rows - 1.0 ) * cols;
	return a.x >= 0.0 && a.y >= 0.0 && b.x < cols && b.y < rows &&
	       ( b.y < rows - 1.0 || b.x < topRowCells );
}

// How far from a point of the box lo..hi of the unbroken picture the seed that wins it can
// lie: within 0.85 cells per axis where the box lies in the grid, as the point's own cell's
// seed sits 0.15 to 0.85 into it and is among those searched; else as far as a seed one
// cell around, 1.85 cells per axis.
float shatterCellReach( vec2 lo, vec2 hi, float N, float cols, float rows, vec2 cs )
{
	return length( cs * ( inShatterGrid( lo, hi, N, cols, rows, cs ) ? 0.85 : 1.85 ) ) * 1.001 + 1e-4;
}

// The shatter cell at column and row c of the grid, or -1 where the grid has none (the
// top row holds only the cells left over).
int shatterCellAt( vec2 c, float cols, float rows, int N )
{
	int j = int( c.y * cols + c.x );
	return c.x < 0.0 || c.x >= cols || c.y < 0.0 || c.y >= rows || j >= N ? -1 : j;
}

// The Voronoi seed of shatter cell j, at column and row c of the grid.
vec2 shatterSeed( vec2 c, int j, vec2 cs )
{
	vec3 hj = hash32( vec2( float( j ) * 1.37, 3.1 ) );
	return ( c + 0.5 + ( hj.xy - 0.5 ) * 0.7 ) * cs;
}

// How much nearer point h lies to seed sj than to seed si, in squared distance.
float seedGap( vec2 h, vec2 si, vec2 sj ) { return dot( h - si, h - si ) - dot( h - sj, h - sj ); }

// Whether shatter cell i, with its seed at si, loses the seed search everywhere in the quad
// h0..h3 of the unbroken picture: some other seed, searched from every point of the quad,
// lies nearer than si at all four corners (the squared distances differ by an affine
// function of the point, so the corners bound the quad), with a margin for rounding.
bool shatterCellLosesIn( int i, vec2 si, vec2 h0, vec2 h1, vec2 h2, vec2 h3, int N, float cols, float rows, vec2 cs )
{
	vec2 lo = min( min( h0, h1 ), min( h2, h3 ) ), hi = max( max( h0, h1 ), max( h2, h3 ) );
	// The grid cells the quad touches: the search looks one cell around each of them.
	vec2 first = floor( lo / cs - 1e-3 ), last = floor( hi / cs + 1e-3 );
	if( any( greaterThan( last - first, vec2( 1.0 ) ) ) ) return false;
	for( int ry = 0; ry <= 2; ry++ )
		for( int rx = 0; rx <= 2; rx++ )
		{
			vec2 c = last - 1.0 + vec2( float( rx ), float( ry ) );
			int j = shatterCellAt( c, cols, rows, N );
			if( j < 0 || j == i || any( greaterThan( c, first + 1.0 ) ) ) continue;
			vec2 sj = shatterSeed( c, j, cs );
			vec4 gap = vec4( seedGap( h0, si, sj ), seedGap( h1, si, sj ), seedGap( h2, si, sj ), seedGap( h3, si, sj ) );
			if( all( greaterThan( gap, vec4( 1e-5 ) ) ) ) return true;
		}
	return false;
}

// Below this a pane's floor shadow is left out where the tile pass finds it everywhere in
// a tile; the shadow's darkness would change by less than 1/2000.
float shadowFloor() { return 1e-3; }

// Sets of panes as two words of bits: panes 0..31 and 32..39.
int nextPane( inout uvec2 set )
{
	if( set.x != 0u )
	{
		int i = findLSB( set.x );
		set.x &= set.x - 1u;
		return i;
	}
	int i = 32 + findLSB( set.y );
	set.y &= set.y - 1u;
	return i;
}

// The tile pass stores each set as two exact 20-bit integers (panes 0..19 and 20..39),
// which a float channel holds.
vec2 packPanes( uvec2 set )
{
	uint low = set.x & 0xFFFFFu;
	uint high = ( set.x >> 20u ) | ( set.y << 12u );
	return vec2( float( low ), float( high ) );
}

uvec2 unpackPanes( vec2 words )
{
	uint low = uint( words.x ), high = uint( words.y );
	return uvec2( low | ( high << 20u ), high >> 12u );
}

// Whether the tile lo..hi (P units) can meet what pane p shows, in its own frame: the box
// around its outline and side face (the outline lies within half the pane of its centre),
// or for a shatter cell the reach of the seed that wins where the tile lies in the grid,
// unless the cell loses the seed search all over the tile. The tile's corners in that frame
// bound all of it, as the frame is an affine map of the picture.
bool tileMeetsLocalBox( Piece p, int i, int mode, vec2 lo, vec2 hi, float N, float cols, float rows, vec2 cs )
{
	vec2 scale = vec2( 1.0 ), reach = cs * 1.85 + 1e-4;
	if( mode != 1 )
	{
		scale = 1.0 / ( 2.0 * paneExtent( p, mode, N, cols, rows ) );
		reach = 0.5 + abs( p.side ) + 1e-3;
	}
	vec2 c0 = paneLocal( p, lo ) * scale, c1 = paneLocal( p, vec2( hi.x, lo.y ) ) * scale;
	vec2 c2 = paneLocal( p, vec2( lo.x, hi.y ) ) * scale, c3 = paneLocal( p, hi ) * scale;
	vec2 low = min( min( c0, c1 ), min( c2, c3 ) ), high = max( max( c0, c1 ), max( c2, c3 ) );
	reach = reach * 1.001 + 1e-4;
	// A cell's place at home is its seed.
	if( mode == 1 && ( length( clamp( vec2( 0.0 ), low, high ) ) >
	                   shatterCellReach( p.home + low, p.home + high, N, cols, rows, cs ) ||
	                   shatterCellLosesIn( i, p.home, p.home + c0, p.home + c1, p.home + c2, p.home + c3,
	                                       int( N ), cols, rows, cs ) ) )
		return false;
	return all( lessThanEqual( low, reach ) ) && all( greaterThanEqual( high, -reach ) );
}

// Pane p's floor shadow over the tile lo..hi (P units), as the tile's nearest and farthest
// points give it, for it falls off both ways from the pane's foot on the floor line: in .x
// its weakest and in .y its strongest value there, in .zw the same across the tile only,
// without the fall-off above the floor line.
vec4 shadowRange( Piece p, int mode, vec2 lo, vec2 hi, float N, float cols, float rows )
{
	float fy = floorY();
	vec2 ext = paneExtent( p, mode, N, cols, rows );
	float spread = ext.x * ext.x * 1.2 + 1e-4;
	float fade = exp( -max( p.pos.y - fy, 0.0 ) * 4.0 );
	vec2 nearest = vec2( clamp( p.pos.x, lo.x, hi.x ) - p.pos.x, ( clamp( fy, lo.y, hi.y ) - fy ) * 6.0 );
	vec2 farthest = vec2( max( abs( lo.x - p.pos.x ), abs( hi.x - p.pos.x ) ),
	                      max( abs( lo.y - fy ), abs( hi.y - fy ) ) * 6.0 );
	return vec4( exp( -dot( farthest, farthest ) / spread ), exp( -dot( nearest, nearest ) / spread ),
	             exp( -farthest.x * farthest.x / spread ), exp( -nearest.x * nearest.x / spread ) ) *
	       fade * p.alpha;
}

// For the tile of picture positions uvLo..uvHi: in .xy the panes that can reach some pixel
// of it, in .zw those whose floor shadow can reach it above shadowFloor() and can be the
// strongest there.
vec4 fxTile( vec2 uvLo, vec2 uvHi )
{
	vec2 lo = toP( uvLo ), hi = toP( uvHi );
	int mode = int( Mode + 0.5 );
	int N = int( Count + 0.5 );
	float Nf = float( N );
	float cols = ceil( sqrt( Nf * ASPECT() ) );
	float rows = ceil( Nf / cols );
	vec2 cs = vec2( ASPECT(), 1.0 ) / vec2( cols, rows );
	bool shadows = Floor > 0.5 && Shadow > 0.0;

	// A pixel takes the strongest of the shadows over it: one that stays below what another
	// pane casts everywhere in the tile never shows there. Where every pane has the same
	// extent across (all but falling mirrors), the fall-off above the floor line is the same
	// for all of them, and the panes compare by their shadows across the tile alone.
	bool sameFallOff = mode != 0;
	float beaten = 0.0;
	for( int i = 0; i < 40; i++ )
	{
		if( i >= N || !shadows ) break;
		Piece p = pieceT( i );
		vec4 range = shadowRange( p, mode, lo, hi, Nf, cols, rows );
		if( p.alpha > 0.001 ) beaten = max( beaten, sameFallOff ? range.z : range.x );
	}

	uvec2 near = uvec2( 0u ), shade = uvec2( 0u );
	for( int i = 0; i < 40; i++ )
	{
		if( i >= N ) break;
		Piece p = pieceT( i );
		if( p.alpha <= 0.001 ) continue;
		uvec2 bit = i < 32 ? uvec2( 1u << uint( i ), 0u ) : uvec2( 0u, 1u << uint( i - 32 ) );
		// Nearest point of the tile to the pane's centre; a little slack for rounding.
		vec2 q = clamp( p.pos, lo, hi );
		if( length( q - p.pos ) <= paneReach( p, mode, Nf, cols, rows, cs ) * 1.001 + 1e-4 &&
		    tileMeetsLocalBox( p, i, mode, lo, hi, Nf, cols, rows, cs ) )
			near |= bit;
		if( shadows )
		{
			// A margin for rounding on both sides of the comparison.
			vec4 range = shadowRange( p, mode, lo, hi, Nf, cols, rows );
			if( range.y >= shadowFloor() && ( sameFallOff ? range.w : range.y ) * 1.001 >= beaten * 0.999 )
				shade |= bit;
		}
	}
	return vec4( packPanes( near ), packPanes( shade ) );
}

// The panes the tile pass left in for the pixel at uv, or all of them where it has nothing
// for uv: in .xy those that can reach the pixel, in .zw those whose shadow can show there.
uvec4 tilePanes( vec2 uv )
{
	vec4 tile = fxTileAt( uv, vec4( packPanes( uvec2( 0xFFFFFFFFu, 0xFFu ) ), 0.0, 0.0 ) );
	return uvec4( unpackPanes( tile.xy ), unpackPanes( tile.zw ) );
}

// Whether pane i is in the set.
bool hasPane( uvec2 set, int i )
{
	return ( ( i < 32 ? set.x >> uint( i ) : set.y >> uint( i - 32 ) ) & 1u ) != 0u;
}

// The side face of pane p where only its back outline covers the pixel, premultiplied;
// `line` is a pixel in the pane's own units.
vec4 sideFace( Piece p, float insideB, vec2 tdir, float line )
{
	float sideT = clamp( insideB / max( length( tdir ) * 0.5, 1e-4 ), 0.0, 1.0 );
	vec3 side = mix( vec3( 0.05, 0.28, 0.24 ), vec3( 0.45, 0.85, 0.75 ), sideT ) * ( 1.0 - p.z * 0.25 );
	float hlB = 1.0 - smoothstep( 0.0, 2.0 * line, insideB );
	side += vec3( 0.8, 1.0, 0.95 ) * hlB * 0.7 * Glass;
	float sideA = ( 0.75 + 0.2 * hlB ) * p.alpha;
	return vec4( clamp( side, 0.0, 1.0 ) * sideA, sideA );
}

// The frost's sample offsets, the same for every pane at a pixel (set once per pixel).
vec2 frostJitter[5];

// Pane p's glass at its local point l (ln across the pane, `inside` > 0 deep into its
// outline), premultiplied; fl and fore are its flip's cosine and the facing share of it.
vec4 paneGlass( Piece p, int mode, vec2 l, vec2 ln, float inside, float fl, float fore, float line )
{
	float edgeW = 3.0 * line;
	float rim = mode == 1 ? 0.0 : 1.0 - smoothstep( 0.0, edgeW, inside );

	// What the pane shows: its own piece of the picture, or in mode 0 ("Whole Source")
	// the whole picture, mirrored where the back faces the viewer.
	vec2 suv;
	if( Content > 0.5 || mode != 0 ) suv = toUV( p.home + l );
	else suv = clamp( ln + 0.5, 0.0, 1.0 );
	if( mode == 0 && fl < 0.0 ) suv.x = 1.0 - suv.x;

	// Frosted glass: a small jittered blur, softened, lifted and cooled. srcPM keeps every
	// sample inside the picture.
	vec4 c4 = srcPM( suv );
#ifndef PANE_NO_FROST
	for( int k = 0; k < 5; k++ )
		c4 += srcPM( suv + frostJitter[k] );
	c4 /= 6.0;
#endif
	vec3 col = c4.a > 1e-3 ? c4.rgb / c4.a : vec3( 0.0 );
#ifndef PANE_NO_FROST
	col = mix( col, col * 0.85 + vec3( 0.1, 0.13, 0.13 ), Frost * 0.6 );
#endif

	// Glass body: green-teal tint, darker back, more reflection towards edge-on.
	float fres = ( 1.0 - fore ) * ( 1.0 - fore );
	vec3 tintC = vec3( 0.55, 0.85, 0.82 );
	col = mix( col, col * tintC + tintC * 0.08, Tint );
	if( fl < 0.0 ) col *= 0.7;

	// Specular streak across the pane and the glint of rim, streak and reflection.
	float u = ( ln.x + ln.y * 0.6 - p.glint * 0.5 ) * 7.0;
	float streak = exp( -u * u );
	vec3 glint = vec3( 0.75, 1.0, 0.95 ) * ( rim * 1.2 + streak * 0.35 + fres * 0.6 ) * Glass;

	// Thick-glass band along the edge, with a bright line on its inner side.
	float band = 0.0, innerLine = 0.0;
	if( mode != 1 )
	{
		band = 1.0 - smoothstep( 0.0, Thickness * 0.07 + 1e-4, inside );
		float w = ( inside - Thickness * 0.07 ) / ( 1.5 * line );
		innerLine = exp( -w * w );
	}
	col = mix( col, col * vec3( 0.35, 0.62, 0.56 ) + vec3( 0.04, 0.16, 0.14 ), band * 0.85 );

	// Panes higher in the stack (larger z) are dimmer and more transparent.
	float depth = 1.0 - p.z * 0.25;
	float al = clamp( max( max( c4.a * ( 1.0 - fres * 0.5 ), band * 0.8 ),
	                       ( rim * 0.9 + streak * 0.25 + 0.12 ) * Glass ), 0.0, 1.0 ) * p.alpha * depth;
	vec3 colour = col * depth + glint + vec3( 0.7, 1.0, 0.92 ) * innerLine * 0.45 * Glass;
	return vec4( clamp( colour, 0.0, 1.0 ) * al, al );
}

void main()
{
	SETUP
	float px = PX();
#ifdef PANE_MODE
	const int mode = PANE_MODE;
#else
	int mode = int( Mode + 0.5 );
#endif
	int N = int( Count + 0.5 );
	float Nf = float( N );
	vec4 res = vec4( 0.0 );  // premultiplied
	float shadow = 0.0;
	float fy = floorY();

	// The shatter grid, as the pre pass lays it out.
	float cols = ceil( sqrt( Nf * ASPECT() ) );
	float rows = ceil( Nf / cols );
	vec2 cs = vec2( ASPECT(), 1.0 ) / vec2( cols, rows );

	// Shatter's first quarter shows the cracked picture in place of the panes: of them only
	// the shadows count, and only where the picture lets them through.
	bool cracking = mode == 1 && fract( time * Rate ) < 0.25;
	int paneCount = N;
	if( cracking && !( Floor > 0.5 && Shadow > 0.0 && srcPM( uv ).a < 1.0 ) ) paneCount = 0;

	// First the cheap part for the panes the tile pass left in for this pixel's tile: its
	// shadow, and whether it can reach this pixel at all. Only the panes that can are
	// shaded, in the same order. A block of pixels runs both sides of every branch under a
	// mask and leaves a loop only where it tests the exit, so the loops over the panes test
	// it at the end of a turn: with the test at the top, the block would run one more turn,
	// masked, after its last pane.
#ifndef PANE_NO_FROST
	for( int k = 0; k < 5; k++ )
		frostJitter[k] = ( hash22( gl_FragCoord.xy * 0.37 + float( k + 1 ) * 3.1 ) - 0.5 ) * Frost * 0.035;
#endif
	uvec4 tile = tilePanes( uv );
	uvec2 reachable = tile.xy, candidates = tile.xy | tile.zw;
	uint nearLow = 0u, nearHigh = 0u;  // panes 0..31 and 32..39 that can reach it
	do
	{
		if( candidates == uvec2( 0u ) ) break;
		int i = nextPane( candidates );
		if( i >= paneCount ) break;
		Piece p = pieceT( i );
		if( p.alpha <= 0.001 ) continue;
		vec2 ext = paneExtent( p, mode, Nf, cols, rows );

		// Soft floor shadow of every pane, fading with its height.
		if( Floor > 0.5 && Shadow > 0.0 )
		{
			float hgt = max( p.pos.y - fy, 0.0 );
			vec2 sp = vec2( P.x - p.pos.x, ( P.y - fy ) * 6.0 );
			shadow = max( shadow, exp( -dot( sp, sp ) / ( ext.x * ext.x * 1.2 + 1e-4 ) ) * exp( -hgt * 4.0 ) * p.alpha );
		}
		if( cracking ) continue;

		// A shatter cell's seed search decides exactly where it shows, and the tile pass
		// leaves out the cells that lose it all over the tile: a test here would cost more
		// than the searches it saves.
		if( mode == 1 )
		{
			if( !hasPane( reachable, i ) ) continue;
		}
		else if( length( P - p.pos ) > paneReach( p, mode, Nf, cols, rows, cs ) ) continue;
		if( mode >= 2 )
		{
			// A strip and its side face are rectangles: outside both, it adds nothing.
			vec2 ln = paneLocal( p, P ) / ( 2.0 * ext );
			vec2 reach = 0.5 + abs( p.side ) + 1e-3;
			if( abs( ln.x ) > reach.x || abs( ln.y ) > reach.y ) continue;
		}
		if( i < 32 ) nearLow |= 1u << uint( i );
		else nearHigh |= 1u << uint( i - 32 );
	}
	while( candidates != uvec2( 0u ) );

	uvec2 near = uvec2( nearLow, nearHigh );
	do
	{
		if( near == uvec2( 0u ) ) break;
		int i = nextPane( near );
		Piece p = pieceT( i );
		vec2 ext = paneExtent( p, mode, Nf, cols, rows );
		float fl = p.flipCos;
		float fore = max( abs( fl ), 0.08 );  // how much of the pane faces the viewer
		vec2 l = paneLocal( p, P );
		vec2 ln = l / ( 2.0 * ext );
		// Pixel-wide lines (rim, highlights) are sized against the pane's longer side: a
		// vertical strip's lines stay as thin as a horizontal strip's.
		float paneSide = max( max( ext.x, ext.y ), 1e-3 );

		float inside;
		if( mode == 1 )
		{
			// The pane shows exactly its own Voronoi cell of the unbroken picture.
			vec2 hp = p.home + l;
			vec2 base = floor( hp / cs );
			float best = 1e20;
			int winner = -1;
			for( int ry = -1; ry <= 1; ry++ )
				for( int rx = -1; rx <= 1; rx++ )
				{
					vec2 c = base + vec2( float( rx ), float( ry ) );
					int j = shatterCellAt( c, cols, rows, N );
					if( j < 0 ) continue;
					float dist = length( hp - shatterSeed( c, j, cs ) );
					if( dist < best )
					{
						best = dist;
						winner = j;
					}
				}
			inside = winner == i ? 0.01 : -1.0;
		}
		else
			inside = shardShape( ln, p, mode );

		// Side face: the back outline, shifted by the tilt, seen beside the front.
		vec2 tdir = p.side;
		float insideB = mode == 1 ? -1.0 : shardShape( ln - tdir, p, mode );
		bool showsSide = inside <= 0.0 && insideB > 0.0 && Thickness > 0.0;
		if( showsSide ) res = over( sideFace( p, insideB, tdir, px / paneSide ), res );
		if( inside > 0.0 ) res = over( paneGlass( p, mode, l, ln, inside, fl, fore, px / paneSide ), res );
	}
	while( near != uvec2( 0u ) );

	// Shatter: for the first quarter of the cycle the picture stays whole while cracks
	// spread from the impact point.
	if( mode == 1 )
	{
		float phase = fract( time * Rate );
		if( phase < 0.25 )
		{
			vec4 s = srcPM( uv );
			float cyc = floor( time * Rate );
			vec2 impact = vec2( ASPECT() * ( 0.3 + 0.4 * hash21( vec2( cyc, 1.0 ) ) ),
			                    0.4 + 0.3 * hash21( vec2( cyc, 2.0 ) ) );
			float cr = smoothstep( 0.0, 0.25, phase );
			vec2 dd = P - impact;
			float r = length( dd );
			float lines = abs( sin( atan( dd.y, dd.x ) * 9.0 + hash21( floor( vec2( r * 30.0, 0.0 ) ) ) ) ) * r * 0.2;
			float crack = ( 1.0 - smoothstep( 0.0, 1.5 * px, lines ) ) * ( r <= cr * 1.2 ? 1.0 : 0.0 );
			res = vec4( s.rgb + vec3( 0.8, 1.0, 0.95 ) * crack * s.a * Glass, s.a );
		}
	}

	// Black floor shadow under everything.
	res += vec4( 0.0, 0.0, 0.0, shadow * Shadow * 0.45 ) * ( 1.0 - res.a );
	vec3 colour = res.a > 1e-4 ? clamp( res.rgb / res.a, 0.0, 1.0 ) : vec3( 0.0 );
	fragColor = finish( colour, res.a, uv );
}
