// Panes of the input picture as glass that falls under gravity with air drag, spins,
// flips in 3D and bounces once on a floor. The pre pass works out every pane's motion
// into a 40 x 5 table (column i = pane i); the layer pass draws each pane as geometry
// that hugs it, and the main pass lays the panes and their shadows over the picture.
// Modes: 0 falling mirrors, 1 shatter, 2 horizontal strips, 3 vertical strips. Lengths
// are in P units (one picture height), times in seconds.
//
// This part: the motion of the panes, worked out by the pre pass and read back.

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

