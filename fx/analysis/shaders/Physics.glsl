// Body velocity from optical flow on the soft mask, and a damped spring per texel driven
// by the body's acceleration. Output 0 is the spring pair (spring velocity and the signal
// the next frame's flow compares with), output 1 the physics field (velocity and
// displacement).
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform sampler2D flowTex;  // the flow terms, with one texel of border
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
layout( location = 1 ) out vec4 physicsOut;

// The flow terms at field position p: the signal's differences one texel across and
// down, and its change since the last frame.
vec3 flowAt( vec2 p )
{
	vec2 size = vec2( textureSize( flowTex, 0 ) );
	return texture( flowTex, ( p * ( size - 2.0 ) + 1.0 ) / size ).xyz;
}

void main()
{
	vec2 e = fieldTexel;
	vec4 F = texture( fieldTex, uv );
	vec4 P = texture( physTex, uv );
	vec4 V = texture( physVTex, uv );

	// Lucas-Kanade over a 5 x 5 window.
	float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
	for( int j = -2; j <= 2; j++ )
		for( int i = -2; i <= 2; i++ )
		{
			vec2 q = uv + vec2( i, j ) * e * 1.5;
			vec3 terms = flowAt( q );
			vec2 g = terms.xy / ( 2.0 * e );
			float t = terms.z / dt;
			float w = exp( -float( i * i + j * j ) * 0.25 );
			sxx += g.x * g.x * w;
			sxy += g.x * g.y * w;
			syy += g.y * g.y * w;
			sxt += g.x * t * w;
			syt += g.y * t * w;
		}

	// Regularised solve; slow flow is keying and sensor noise, not motion.
	float tr = sxx + syy;
	float lam = tr * 0.02 + 1e-3;
	float det = ( sxx + lam ) * ( syy + lam ) - sxy * sxy;
	vec2 vn = -vec2( ( syy + lam ) * sxt - sxy * syt, ( sxx + lam ) * syt - sxy * sxt ) / max( det, 1e-6 );
	vn = clamp( vn, -4.0, 4.0 );
	vn *= smoothstep( 0.03, 0.09, length( vn ) );
	float wc = smoothstep( 20.0, 200.0, tr ) * warm;

	// Limbs move as a whole: velocities from inside the body count more.
	vec2 nbr = vec2( 0.0 );
	float nbrWeights = 0.0;
	for( int k = 0; k < 8; k++ )
	{
		float angle = 6.2831853 * float( k ) / 8.0;
		vec2 q = uv + vec2( cos( angle ), sin( angle ) ) * e * 2.5;
		float w = 0.3 + texture( fieldTex, q ).g;
		nbr += texture( physTex, q ).rg * w;
		nbrWeights += w;
	}
	nbr /= nbrWeights;

	float inside = smoothstep( 0.3, 0.7, F.g );
	float keep = exp( -dt * mix( 4.0, 1.5, inside ) );
	vec2 vel = mix( mix( nbr, P.rg, 0.35 ) * keep, vn, wc * 0.6 ) * warm;
	vec2 acc = clamp( ( vel - P.rg ) / dt, -6.0, 6.0 );

	// Damped spring, about 1.6 Hz with damping ratio 0.35, velocity first.
	const float k = 101.0;
	float dmp = 2.0 * 0.35 * sqrt( k );
	vec2 sv = V.rg + ( -k * P.ba - dmp * V.rg - acc * 3.0 * inertia ) * dt;
	vec2 d = clamp( P.ba + sv * dt, -0.08, 0.08 );

	fragColor = vec4( sv * warm, F.g, F.a );
	physicsOut = vec4( vel, d * warm );
}
